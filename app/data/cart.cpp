#include "cart.h"

#include "api/api.h"
#include "data/money.h"

#include <QCoroSignal>
#include <QPointer>
#include <stdexcept>

namespace {
Cart *s_instance = nullptr;
}

Cart::Cart(QObject *parent) : QObject(parent) {}

Cart *CartSingleton::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

void Cart::setInstance(Cart *cart) { s_instance = cart; }
Cart *Cart::instance() { return s_instance; }

QJsonArray Cart::linesArray() const
{
    QJsonArray out;
    for (const QJsonObject &line : m_lines)
        out.append(line);
    return out;
}

QCoro::Task<> Cart::load(Api *api)
{
    if (!api->token()) {
        clear();
        co_return;
    }
    QPointer<Cart> self(this);
    QPointer<Api> client(api);
    const std::optional<QString> asked = api->token();
    ++m_loads;
    try {
        const QJsonObject reply = co_await api->get(QStringLiteral("/api/v1/shop/cart"));
        if (self && client && ownAnswer(client, asked) && reply.value("cart").isObject())
            apply(reply.value("cart").toObject());
    } catch (...) {
        // A failed refresh keeps the copy; nothing is shown.
    }
    if (self && --m_loads == 0)
        emit loadsSettled();
}

bool Cart::ownAnswer(const Api *api, const std::optional<QString> &askedWith)
{
    // A cart asked for before a sign-out, another sign-in or a store switch belongs to that account:
    // it must not fill the copy (and the badge) of whoever is signed in now.
    return api->token() == askedWith;
}

QCoro::Task<> Cart::settled()
{
    if (m_loads > 0)
        co_await qCoro(this, &Cart::loadsSettled);
}

QCoro::Task<std::optional<QString>> Cart::set(Api *api, qint64 productId, std::optional<qint64> variantId,
                                              double qty)
{
    QPointer<Cart> self(this);
    QPointer<Api> client(api);
    const std::optional<QString> asked = api->token();
    QJsonObject body;
    body.insert("product_id", productId);
    body.insert("qty", qty);
    if (variantId)
        body.insert("variant_id", *variantId);
    try {
        const QJsonObject reply = co_await api->postJson(QStringLiteral("/api/v1/shop/cart"), body);
        if (!reply.value("cart").isObject())
            throw std::runtime_error("no cart");
        if (self && client && ownAnswer(client, asked))
            apply(reply.value("cart").toObject());
        co_return std::nullopt;
    } catch (const ApiException &e) {
        co_return e.message;
    } catch (...) {
        co_return QStringLiteral("Could not reach TALVOR — check your internet connection.");
    }
}

double Cart::qtyOf(qint64 productId) const
{
    for (const QJsonObject &line : m_lines)
        if (line.value("product").toObject().value("id").toInteger() == productId)
            return toD(line.value("qty"));
    return 0;
}

void Cart::clear()
{
    // Nothing to redraw when it is empty already (a sign-out with an empty cart).
    if (m_lines.isEmpty() && m_total == 0 && m_savings == 0)
        return;
    m_lines.clear();
    m_total = 0;
    m_savings = 0;
    emit changed();
}

void Cart::apply(const QJsonObject &cart)
{
    // A cart that is not what it says is no cart at all: the copy stays as it was.
    const QJsonValue members = cart.value("lines");
    if (!members.isArray() && !members.isUndefined() && !members.isNull())
        throw std::runtime_error("cart lines are not a list");
    QList<QJsonObject> lines;
    for (const QJsonValue &line : members.toArray()) {
        if (!line.isObject())
            throw std::runtime_error("a cart line is not an object");
        lines.append(line.toObject());
    }
    m_lines = std::move(lines);
    m_total = toD(cart.value("total"));
    m_savings = toD(cart.value("savings"));
    emit changed();
}

QCoro::QmlTask Cart::reload() { return load(Api::instance()); }
