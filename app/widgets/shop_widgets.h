#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <exception>
#include <optional>

#include "api/api.h"
#include "app_export.h"

// What the storefront's cards, price lines and grids compute, kept out of QML so it can be tested.

// Whole percent off the list price, halves away from zero; 0 when there is no discount.
TALVOR_APP_API int discountPercent(double price, double mrp);

// Colour of a stock badge for the server's colour word.
TALVOR_APP_API QColor stockColour(const QString &word);

// A badge shows only for what cannot be bought or is running low ("orange").
TALVOR_APP_API bool showsStockBadge(const QJsonValue &stock);

// Brand and size, the non-empty ones joined by " · ".
TALVOR_APP_API QString cardSubtitle(const QJsonObject &product);

// Columns of a product grid: tiles at most 220 wide plus the 4-pixel gap; never fewer than one.
int gridColumns(qreal width);

// The message for a failure, still in English: the server's message, or the connection text for
// anything else. States keep it untranslated and translate when read, so a language switch follows.
QString failureMessage(const std::exception_ptr &error);

// Posts `body` and gives the failure message (as failureMessage), or none when the server took it.
QCoro::Task<std::optional<QString>> postForFailure(QString path, QJsonObject body, Query query = {});

// Opens a page of the store's web site (checkout, profile, invoice, ...) for the signed-in user
// in the browser; failures go to a notice.
TALVOR_APP_API QCoro::Task<> openShopPage(QString to);

// The helpers above for QML views.
class ShopWidgets : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE int discountPercent(double price, double mrp) const { return ::discountPercent(price, mrp); }
    // The stock badge of a product summary's "stock" member: whether it shows, its translated label, its colour.
    Q_INVOKABLE bool badgeShown(const QJsonValue &stock) const { return showsStockBadge(stock); }
    Q_INVOKABLE QString badgeText(const QJsonValue &stock) const;
    Q_INVOKABLE QColor badgeColour(const QJsonValue &stock) const;
    Q_INVOKABLE QString subtitle(const QJsonObject &product) const { return cardSubtitle(product); }
    Q_INVOKABLE int columns(qreal width) const { return gridColumns(width); }
    // The text form of a loose server value (names, taglines, ids).
    Q_INVOKABLE QString text(const QJsonValue &value) const;
};

// `ShopPages.open("/shop/checkout")` from QML.
class ShopPages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE void open(const QString &to) const { openShopPage(to); }
};
