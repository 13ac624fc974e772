#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <optional>

#include "app_export.h"

class Api;

// The app's copy of the server-side cart; every change goes to the server and its answer replaces the copy.
class TALVOR_APP_API Cart : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QJsonArray lines READ linesArray NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(double total READ total NOTIFY changed)
    Q_PROPERTY(double savings READ savings NOTIFY changed)

public:
    explicit Cart(QObject *parent = nullptr);

    static void setInstance(Cart *cart);
    static Cart *instance();

    const QList<QJsonObject> &lines() const { return m_lines; }
    QJsonArray linesArray() const;
    int count() const { return int(m_lines.size()); }
    double total() const { return m_total; }
    double savings() const { return m_savings; }

    QCoro::Task<> load(Api *api);
    // Done once no load is under way, such as the one a sign-in starts without waiting for it.
    QCoro::Task<> settled();
    QCoro::Task<std::optional<QString>> set(Api *api, qint64 productId, std::optional<qint64> variantId, double qty);
    Q_INVOKABLE double qtyOf(qint64 productId) const;
    Q_INVOKABLE void clear();
    // Replaces the copy with a cart document; throws, leaving the copy, when its lines are not objects.
    void apply(const QJsonObject &cart);

    Q_INVOKABLE QCoro::QmlTask reload();

signals:
    void changed();
    void loadsSettled();

private:
    static bool ownAnswer(const Api *api, const std::optional<QString> &askedWith);

    int m_loads = 0;
    QList<QJsonObject> m_lines;
    double m_total = 0;
    double m_savings = 0;
};

// QML reaches the app's one Cart through this wrapper. (A default-constructible type registered
// as a singleton itself would get a second, private instance from the engine.)
struct CartSingleton
{
    Q_GADGET
    QML_FOREIGN(Cart)
    QML_NAMED_ELEMENT(Cart)
    QML_SINGLETON
public:
    static Cart *create(QQmlEngine *, QJSEngine *);
};
