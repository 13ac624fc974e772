/*
 * Holds a wishlist load's outcome as an optional list and an optional error, both read by the view
 * through properties that share one change signal.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QObject>
#include <QQmlEngine>
#include <optional>

#include "app_export.h"
#include "widgets/screen_state.h"

// The account's wishlist on the store's server, as product summaries.
class TALVOR_APP_API WishlistScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasProducts READ hasProducts NOTIFY changed)
    Q_PROPERTY(QJsonArray products READ products NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit WishlistScreenState(QObject *parent = nullptr);

    // False until the first successful load.
    bool hasProducts() const { return m_products.has_value(); }
    QJsonArray products() const { return m_products.value_or(QJsonArray()); }
    QString error() const;

    Q_INVOKABLE void load();

private:
    QCoro::Task<> doLoad();

    // Unset differs from empty: products() gives an empty array for both, so hasProducts() tells
    // them apart.
    std::optional<QJsonArray> m_products;
    std::optional<QString> m_error; // untranslated
};
