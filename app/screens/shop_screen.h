#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJSValue>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <optional>

#include "app_export.h"
#include "widgets/screen_state.h"

class Api;

// The Shop tab: the chosen store's home document (tagline, categories, offers, newest products).
class TALVOR_APP_API ShopScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(QJsonObject data READ data NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString tagline READ tagline NOTIFY changed)
    Q_PROPERTY(QJsonArray categories READ categories NOTIFY changed)
    Q_PROPERTY(QJsonArray offers READ offers NOTIFY changed)
    Q_PROPERTY(QJsonArray products READ products NOTIFY changed)
    // The shell's way to the Cart tab, handed on to every product page opened from here.
    Q_PROPERTY(QJSValue openCart READ openCart WRITE setOpenCart NOTIFY openCartChanged)

public:
    explicit ShopScreenState(QObject *parent = nullptr);

    // False until the first successful load.
    bool hasData() const { return m_data.has_value(); }
    // An empty object before the first load, so bindings can look up members without a check.
    QJsonObject data() const { return m_data.value_or(QJsonObject()); }
    QString error() const;
    bool loading() const { return m_loads > 0; }
    QString tagline() const;
    QJsonArray categories() const { return listOf("categories"); }
    QJsonArray offers() const { return listOf("offers"); }
    QJsonArray products() const { return listOf("products"); }
    QJSValue openCart() const { return m_openCart; }
    void setOpenCart(const QJSValue &openCart);

    Q_INVOKABLE void load();
    Q_INVOKABLE void open(const QJsonObject &product) const;
    Q_INVOKABLE void openCategory(const QJsonObject &category) const;
    Q_INVOKABLE void openSearch() const;
    Q_INVOKABLE void openAll() const;

    QCoro::Task<> doLoad();

    // Start-up asks for the saved store's home while the interface is built; the shop tab's first
    // load then takes that answer.
    static void prefetch(Api &api, const QString &slug);

signals:
    void openCartChanged();

private:
    QJsonArray listOf(const char *member) const;

    // A failed load does not reset it, so once `hasData` is true it stays true.
    std::optional<QJsonObject> m_data;
    QString m_error; // untranslated
    // A count rather than a flag: when two loads overlap, the first to end leaves 1 and `loading`
    // stays true until the second ends.
    int m_loads = 0;
    QJSValue m_openCart;
};
