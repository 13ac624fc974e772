#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>
#include <optional>

#include "app_export.h"
#include "widgets/keyed_rows_model.h"
#include "widgets/screen_state.h"

// The account's recurring plans with the store: cancel one, or renew one that does not renew by
// itself (payment happens on the store's web checkout).
class TALVOR_APP_API SubscriptionsScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    // False until the first successful load.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // One row per subscription: key, id, plan, line, renewal, expired, showsRenew, showsCancel.
    Q_PROPERTY(KeyedRowsModel *rows READ rows CONSTANT)

public:
    explicit SubscriptionsScreenState(QObject *parent = nullptr);

    bool loaded() const { return m_subscriptions.has_value(); }
    QString error() const;
    int count() const { return loaded() ? int(m_subscriptions->size()) : 0; }
    KeyedRowsModel *rows() { return &m_rows; }
    // What each card shows, translated now.
    QVariantList rowList() const;

    Q_INVOKABLE void load();
    // After the shopper said yes to the view's question.
    // `id` is the row's "id": the record's id as text, the way it goes into the path.
    Q_INVOKABLE void cancel(const QString &id);
    Q_INVOKABLE void renew(const QString &id);

    QCoro::Task<> doLoad();

private:
    QCoro::Task<> doCancel(QString id);
    QCoro::Task<> doRenew(QString id);

    std::optional<QJsonArray> m_subscriptions;
    std::optional<QString> m_error; // untranslated
    KeyedRowsModel m_rows;
};
