/*
 * Turns one product's JSON record into display values and runs the page's actions against the shop
 * API. doLoad fills m_product, the display getters read it afresh on each call, and the changed
 * signal tells the view to read again. Actions copy the product id and the shopper's input when
 * they start, then run as coroutines that may outlive the page, so they check a QPointer to it
 * after waiting, before touching a member. Adding and wishing first go through signIn when nobody
 * is signed in, while reviews, questions and restock requests are posted straight away.
 */
#include "product_screen.h"

#include "api/api.h"
#include "data/cart.h"
#include "data/json_text.h"
#include "data/money.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "screens/account_screen.h"
#include "screens/home_shell.h"
#include "widgets/notices.h"
#include "widgets/shop_widgets.h"

#include <QJsonArray>
#include <QPointer>
#include <stdexcept>

namespace {

QString productPath(qint64 id, const QString &tail = {})
{
    return QStringLiteral("/api/v1/shop/product/%1").arg(id) + tail;
}

Query storeQuery() { return {{QStringLiteral("store"), Session::instance()->slug()}}; }

QJsonObject wishBody(qint64 productId, bool on)
{
    QJsonObject body;
    body.insert(QStringLiteral("product_id"), productId);
    body.insert(QStringLiteral("on"), on);
    return body;
}

// Trims the text, so spaces around a question or an e-mail are not sent; text of spaces alone goes
// out as an empty string.
QJsonObject textBody(const QString &key, const QString &text)
{
    QJsonObject body;
    body.insert(key, text.trimmed());
    return body;
}

QJsonObject reviewBody(int rating, const QString &title, const QString &body)
{
    QJsonObject out;
    out.insert(QStringLiteral("rating"), rating);
    out.insert(QStringLiteral("title"), title.trimmed());
    out.insert(QStringLiteral("body"), body.trimmed());
    return out;
}

QVariantMap card(const QString &title, const QString &subtitle)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}};
}

} // namespace

ProductScreenState::ProductScreenState(QObject *parent) : ScreenState(parent) {}

void ProductScreenState::setProductId(qint64 id)
{
    if (id == m_productId)
        return;
    m_productId = id;
    emit productIdChanged();
}

void ProductScreenState::setWithCartAction(bool with)
{
    if (with == m_withCartAction)
        return;
    m_withCartAction = with;
    emit changed();
}

QString ProductScreenState::error() const { return m_error ? t(*m_error) : QString(); }

QString ProductScreenState::name() const { return jsonText(product().value(u"name")); }

QString ProductScreenState::image() const { return jsonText(product().value(u"image")); }

QString ProductScreenState::facts() const
{
    // Skips empty fields so that no stray separator appears: a brand and a category without a size
    // give two parts with one dot between them.
    QStringList parts;
    for (const char *key : {"brand", "size", "category"}) {
        const QString text = jsonText(product().value(QLatin1String(key)));
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.join(QStringLiteral(" · "));
}

QString ProductScreenState::ratingLine() const
{
    const QJsonObject p = product();
    // A product without a positive rating gets an empty line instead of a star with zero; 4.5 from
    // 12 reviews reads ★ 4.5 (12).
    if (toD(p.value(u"rating")) <= 0)
        return {};
    return QStringLiteral("★ ") + jsonText(p.value(u"rating")) + QStringLiteral(" (") + jsonText(p.value(u"reviews"))
           + u')';
}

// A chosen variant's price wins over the product's own: with the product at 100 and variant 7 at
// 120, choosing 7 gives 120. Without a choice, or when the id is not in the list, the product's
// price is returned.
double ProductScreenState::price() const
{
    const QJsonObject p = product();
    if (m_variantId)
        for (const QJsonValue &v : p.value(u"variants").toArray())
            if (v.toObject().value(u"id").toInteger() == *m_variantId)
                return toD(v.toObject().value(u"price"));
    return toD(p.value(u"price"));
}

double ProductScreenState::mrp() const { return toD(product().value(u"mrp")); }

QJsonObject ProductScreenState::stock() const { return product().value(u"stock").toObject(); }

bool ProductScreenState::inStock() const { return stock().value(u"ok").toBool(false); }

QString ProductScreenState::stockLabel() const { return t(jsonText(stock().value(u"label"))); }

// The leading :: picks the free function; without it the name would resolve to this method, which
// takes no argument.
QColor ProductScreenState::stockColour() const { return ::stockColour(jsonText(stock().value(u"colour"))); }

QVariantList ProductScreenState::variants() const
{
    QVariantList out;
    for (const QJsonValue &value : product().value(u"variants").toArray()) {
        const QJsonObject v = value.toObject();
        out.append(QVariantMap{{QStringLiteral("id"), v.value(u"id").toInteger()},
                               {QStringLiteral("label"), jsonText(v.value(u"name")) + QStringLiteral(" · ")
                                                             + money(toD(v.value(u"price")))}});
    }
    return out;
}

bool ProductScreenState::needsVariant() const
{
    return !product().value(u"variants").toArray().isEmpty() && !m_variantId;
}

// m_busy makes this false while an add is being saved, so a button bound to it cannot send the
// same add twice.
bool ProductScreenState::canAdd() const { return hasProduct() && inStock() && !needsVariant() && !m_busy; }

QString ProductScreenState::description() const { return jsonText(product().value(u"description")); }

bool ProductScreenState::wished() const { return product().value(u"wished").toBool(false); }

bool ProductScreenState::canReview() const { return product().value(u"can_review").toBool(false); }

bool ProductScreenState::hasOwnReview() const { return product().value(u"my_review").isObject(); }

QVariantMap ProductScreenState::ownReview() const
{
    const QJsonObject own = product().value(u"my_review").toObject();
    // Stays an empty map when there is no own review, so the caller does not get a rating of zero
    // that nobody gave.
    if (own.isEmpty())
        return {};
    return {{QStringLiteral("rating"), toInt(own.value(u"rating"))},
            {QStringLiteral("title"), jsonText(own.value(u"title"))},
            {QStringLiteral("body"), jsonText(own.value(u"body"))}};
}

QVariantList ProductScreenState::questions() const
{
    QVariantList out;
    for (const QJsonValue &value : product().value(u"questions").toArray()) {
        const QJsonObject q = value.toObject();
        out.append(card(QStringLiteral("Q: ") + jsonText(q.value(u"q")), QStringLiteral("A: ") + jsonText(q.value(u"a"))));
    }
    return out;
}

QVariantList ProductScreenState::reviews() const
{
    QVariantList out;
    for (const QJsonValue &value : product().value(u"reviews_list").toArray()) {
        const QJsonObject r = value.toObject();
        // Clamped to 0 to 5, since filled and hollow stars must add up to five: 4 gives ★★★★☆, and
        // 7 gives five filled ones.
        const int stars = qBound(0, toInt(r.value(u"rating")), 5);
        const QString body = jsonText(r.value(u"body"));
        const QString byline = QStringLiteral("— ") + jsonText(r.value(u"name"));
        out.append(card(QString(stars, u'★') + QString(5 - stars, u'☆') + QStringLiteral("  ")
                            + jsonText(r.value(u"title")),
                        body.isEmpty() ? byline : body + u'\n' + byline));
    }
    return out;
}

QString ProductScreenState::myEmail() const
{
    return jsonText(Session::instance()->meRecord().value(u"email"));
}

void ProductScreenState::load() { doLoad(m_productId); }

void ProductScreenState::chooseVariant(qint64 id)
{
    m_variantId = id;
    emit changed();
}

void ProductScreenState::less()
{
    if (m_qty <= 1)
        return;
    --m_qty;
    emit changed();
}

void ProductScreenState::more()
{
    ++m_qty;
    emit changed();
}

void ProductScreenState::add() { doAdd(m_productId, m_variantId, m_qty); }

void ProductScreenState::wish()
{
    // The id is copied at the click: if the page moves to another product while the task waits,
    // the wish still goes to the one clicked.
    act(QStringLiteral("wish"), [this, id = m_productId] { return doWish(id); });
}

void ProductScreenState::sendReview(int rating, const QString &title, const QString &body)
{
    act(QStringLiteral("review"),
        [this, id = m_productId, review = reviewBody(rating, title, body)] { return doReview(id, review); });
}

void ProductScreenState::ask(const QString &question)
{
    act(QStringLiteral("ask"), [this, path = productPath(m_productId, QStringLiteral("/ask")),
                                body = textBody(QStringLiteral("question"), question)] {
        return doPost(path, body, false, QStringLiteral("Thank you — the store will answer it here."));
    });
}

void ProductScreenState::notifyBack(const QString &email)
{
    act(QStringLiteral("restock"), [this, path = productPath(m_productId, QStringLiteral("/restock")),
                                    body = textBody(QStringLiteral("email"), email)] {
        return doPost(path, body, true, QStringLiteral("We'll email you when it's back in stock."));
    });
}

// Loads productId into m_product. An answer or a failure that arrives after the page closed or
// moved to another product is dropped. A failed load sets m_error and leaves the earlier product
// in place.
QCoro::Task<> ProductScreenState::doLoad(qint64 productId)
{
    QPointer<ProductScreenState> self(this);
    try {
        const QString path = productPath(productId);
        const Query query = storeQuery();
        const QJsonObject reply = co_await Api::instance()->get(path, query);
        // A reply without a product object is treated like a failed request, through the catch
        // below.
        if (!reply.value(u"product").isObject())
            throw std::runtime_error("no product");
        if (!self || productId != m_productId)
            co_return;
        m_product = reply.value(u"product").toObject();
        m_error.reset();
    } catch (...) {
        if (!self || productId != m_productId)
            co_return;
        m_error = failureMessage(std::current_exception());
    }
    emit changed();
}

// Waits for the sign-in to end and returns whether it succeeded. The outcome is taken before the
// signal is emitted, so this call already holds it when the view reacts, and a gate that already
// had someone waiting gets no second request.
QCoro::Task<bool> ProductScreenState::signIn()
{
    SignInGate *gate = SignInGate::instance();
    const bool alreadyOpen = gate->waiting();
    QCoro::Task<bool> outcome = gate->outcome();
    if (!alreadyOpen)
        emit signInRequested();
    co_return co_await std::move(outcome);
}

QCoro::Task<> ProductScreenState::doAdd(qint64 productId, std::optional<qint64> variantId, int qty)
{
    QPointer<ProductScreenState> self(this);
    Cart *cart = Cart::instance();
    if (!Session::instance()->signedIn()) {
        const bool ok = co_await signIn();
        if (!self || !ok)
            co_return;
        // The sign-in started loading the account's own cart: add to that, not to the empty copy,
        // or the server's quantity would be overwritten.
        co_await cart->settled();
        if (!self)
            co_return;
    }
    // Set after the sign-in, so a sign-in that is cancelled does not leave the page busy.
    m_busy = true;
    emit changed();
    // The cart is given a total and not a step, so the chosen quantity is added to what it holds:
    // 2 held and 3 chosen sends 5.
    const double newQty = cart->qtyOf(productId) + qty;
    const std::optional<QString> message = co_await cart->set(Api::instance(), productId, variantId, newQty);
    if (!self)
        co_return;
    m_busy = false;
    emit changed();
    if (message)
        snack(*message);
    else if (m_withCartAction)
        Notices::instance()->show(QStringLiteral("Added to the cart"), QStringLiteral("Cart"), kOpenCartAction, true);
    else
        snack(QStringLiteral("Added to the cart"));
}

QCoro::Task<> ProductScreenState::doWish(qint64 productId)
{
    QPointer<ProductScreenState> self(this);
    if (!Session::instance()->signedIn()) {
        const bool ok = co_await signIn();
        if (!self || !ok)
            co_return;
        // Loaded again after the sign-in, so that the toggle below starts from the account's own
        // wished flag and not from the copy fetched for a guest.
        co_await doLoad(productId);
        if (!self)
            co_return;
    }
    // Decided once and kept: the request, the local update and the notice all use the same value
    // even if the product is reloaded meanwhile.
    const bool on = !wished();
    const QJsonObject body = wishBody(productId, on);
    const std::optional<QString> failure = co_await postForFailure(QStringLiteral("/api/v1/shop/wishlist"), body);
    if (!self)
        co_return;
    if (failure) {
        snack(*failure);
        co_return;
    }
    // Updates the flag in place instead of loading again, and only while the page still shows this
    // product.
    if (m_product && productId == m_productId) {
        m_product->insert(QStringLiteral("wished"), on);
        emit changed();
    }
    snack(on ? QStringLiteral("Saved to your wishlist") : QStringLiteral("Removed from your wishlist"));
}

QCoro::Task<> ProductScreenState::doReview(qint64 productId, QJsonObject body)
{
    QPointer<ProductScreenState> self(this);
    const QString path = productPath(productId, QStringLiteral("/review"));
    const std::optional<QString> failure = co_await postForFailure(path, body);
    if (!self)
        co_return;
    if (failure) {
        snack(*failure);
        co_return;
    }
    snack(QStringLiteral("Thank you for your review!"));
    co_await doLoad(productId);
}

// Parameters are taken by value, so the coroutine owns its texts while it waits and does not
// depend on the caller's copies.
QCoro::Task<> ProductScreenState::doPost(QString path, QJsonObject body, bool withStore, QString thanks)
{
    QPointer<ProductScreenState> self(this);
    // Kept out of the co_await expression: g++ 12 destroys a conditional's temporary twice there.
    const Query query = withStore ? storeQuery() : Query();
    const std::optional<QString> failure = co_await postForFailure(path, body, query);
    if (self)
        snack(failure.value_or(thanks));
}
