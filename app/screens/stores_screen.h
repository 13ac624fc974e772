#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <optional>

#include "app_export.h"
#include "widgets/screen_state.h"

// The platform's stores, searched by name; picking one makes it the session's store.
class TALVOR_APP_API StoresScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool closeOnPick READ closeOnPick WRITE setCloseOnPick NOTIFY closeOnPickChanged)
    Q_PROPERTY(bool hasStores READ hasStores NOTIFY changed)
    Q_PROPERTY(QJsonArray stores READ stores NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    static constexpr int kSearchDelayMs = 400;

    explicit StoresScreenState(QObject *parent = nullptr);

    bool closeOnPick() const { return m_closeOnPick; }
    void setCloseOnPick(bool close);
    // False until the first successful search.
    bool hasStores() const { return m_stores.has_value(); }
    QJsonArray stores() const { return m_stores.value_or(QJsonArray()); }
    QString error() const;
    bool searchPending() const { return m_searchTimer.isActive(); }

    Q_INVOKABLE void load(const QString &q = {});
    // The search field changed: search for `text` once typing pauses.
    Q_INVOKABLE void search(const QString &text);
    // Enter in the search field: search at once.
    Q_INVOKABLE void submit(const QString &text);
    Q_INVOKABLE void pick(const QJsonObject &store);

    QCoro::Task<> doLoad(QString q);
    QCoro::Task<> doPick(QJsonObject store);

signals:
    void closeOnPickChanged();

private:
    bool m_closeOnPick = false;
    std::optional<QJsonArray> m_stores;
    QString m_error; // untranslated
    QTimer m_searchTimer;
    QString m_pendingText;
};
