/*
 * Backs the orders list and the page of a single order. Each state keeps the JSON of its last good
 * reply, and getters derive texts and flags from it on each read, so storing a new reply and
 * emitting changed refreshes the page. Loads are coroutines stamped with a generation number and
 * the account or order they were asked for; a reply or failure whose stamp no longer matches is
 * dropped. A failed load sets an error and leaves the JSON alone. Cancelling ends with a reload of
 * the order, while ordering again reloads the shared cart.
 */
#include "orders_screen.h"

#include "api/api.h"
#include "data/cart.h"
#include "data/json_text.h"
#include "data/money.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "platform/url_launcher.h"
#include "screens/navigator.h"
#include "screens/order_status.h"
#include "widgets/notices.h"
#include "widgets/shop_widgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>
#include <stdexcept>

namespace {

const QString kSep = QStringLiteral(" · ");

// Gives an empty id when there is no session, so callers need no null check.
QString accountIdOf(const Session *session)
{
    return session ? jsonText(session->meRecord().value(u"id")) : QString();
}

// Only a JSON true counts: a missing value, null, the number 1 or the text "true" all read as
// false.
bool isTrue(const QJsonValue &value) { return value.toBool(false); }

// Kept out of the coroutines: g++ 12 cannot build braced initialisers inside one.
QJsonObject reasonBody(const QString &reason)
{
    QJsonObject body;
    body.insert(QStringLiteral("reason"), reason);
    return body;
}

} // namespace

// ---- Orders list --------------------------------------------------------------------------------

OrdersScreenState::OrdersScreenState(QObject *parent) : ScreenState(parent)
{
    // The list view's rows are rebuilt on each change. row() sets no "key", so the order number is
    // copied into one here.
    connect(this, &OrdersScreenState::changed, this, [this] {
        QVariantList rows = orders();
        for (QVariant &row : rows) {
            QVariantMap map = row.toMap();
            map.insert(QStringLiteral("key"), map.value(QStringLiteral("number")));
            row = map;
        }
        m_rows.setRows(rows);
    });
    if (Session *session = Session::instance())
        connect(session, &Session::changed, this, &OrdersScreenState::followAccount);
    // Covers a shopper who is already signed in when the page is made. It runs after the
    // connection above, so the signal it emits also fills m_rows.
    followAccount();
}

bool OrdersScreenState::signedIn() const { return Session::instance() && Session::instance()->signedIn(); }

// The message is stored untranslated and translated on each read.
QString OrdersScreenState::error() const { return m_error ? t(*m_error) : QString(); }

QVariantList OrdersScreenState::orders() const
{
    // Before the first good reply m_orders is unset and the result is empty, the same as for an
    // account without orders.
    QVariantList out;
    if (m_orders)
        for (const QJsonValue &summary : *m_orders)
            out.append(row(summary.toObject()));
    return out;
}

QVariantMap OrdersScreenState::row(const QJsonObject &summary)
{
    const QString number = jsonText(summary.value(u"order_no"));
    const QString step = jsonText(summary.value(u"step"));
    QStringList parts;
    // A summary without a step has no label to show; the date and items still do.
    if (!step.isEmpty())
        parts.append(stepLabel(step));
    parts.append(when(summary.value(u"at")));
    const QString first = jsonText(summary.value(u"first"));
    if (!first.isEmpty()) {
        // The count includes the item named first, so 3 items show that name and "+2". A missing
        // or null count is taken as 1, and the name then stands alone.
        const QJsonValue countValue = summary.value(u"count");
        const int count = countValue.isUndefined() || countValue.isNull() ? 1 : toInt(countValue);
        parts.append(count > 1 ? first + QStringLiteral(" +") + QString::number(count - 1) : first);
    }
    return {{QStringLiteral("number"), number},
            {QStringLiteral("title"), number + kSep + money(toD(summary.value(u"total")))},
            {QStringLiteral("subtitle"), parts.join(kSep)},
            {QStringLiteral("colour"), stepColour(step)}};
}

void OrdersScreenState::followAccount()
{
    if (!signedIn()) {
        // A list belongs to its account only: the next sign-in, whoever it is, loads afresh.
        if (m_accountId) {
            m_accountId.reset();
            m_orders.reset();
            m_error.reset();
            // Moves the generation on, so that a reply still on its way for the old account is
            // dropped.
            ++m_generation;
        }
        emit changed();
        return;
    }
    const QString id = accountIdOf(Session::instance());
    // The session can change without the account changing; the loaded list is then kept and not
    // fetched again.
    if (m_accountId == id) {
        emit changed();
        return;
    }
    // For another account the old list is dropped and announced before the load starts, so one
    // shopper's orders are not on show while another's are fetched.
    m_accountId = id;
    m_orders.reset();
    m_error.reset();
    emit changed();
    load();
}

void OrdersScreenState::load()
{
    if (!signedIn())
        return;
    // The new generation outdates earlier requests at once. The account is passed along so the
    // reply can be checked against whoever is signed in by then.
    doLoad(++m_generation, m_accountId.value_or(QString()));
}

void OrdersScreenState::open(const QString &number)
{
    // The order may change while its own page is open, so the list is marked for one reload when
    // it is shown again.
    m_reloadWhenShown = true;
    Navigator::instance()->push(QStringLiteral("OrderScreen"), {{QStringLiteral("number"), number}});
}

void OrdersScreenState::pageShown()
{
    if (!m_reloadWhenShown)
        return;
    // Cleared before loading: later showings do not reload unless another order has been opened.
    m_reloadWhenShown = false;
    load();
}

QCoro::Task<> OrdersScreenState::doLoad(quint64 generation, QString account)
{
    // The page can be destroyed during the wait. After it, self is tested before any member is
    // read.
    QPointer<OrdersScreenState> self(this);
    try {
        const QJsonObject reply = co_await Api::instance()->get(QStringLiteral("/api/v1/shop/orders"));
        // Only the answer to the newest request for this account counts.
        if (!self || generation != m_generation || m_accountId != account)
            co_return;
        // A 200 without the list (a captive portal's page, a proxy's) is no answer: the list stays.
        if (!reply.value(u"orders").isArray())
            throw std::runtime_error("orders is not a list");
        // Entries that are not objects are left out, as they would become rows without a number.
        QJsonArray orders;
        for (const QJsonValue &summary : reply.value(u"orders").toArray())
            if (summary.isObject())
                orders.append(summary);
        // Stored only after the whole reply has been checked, so a bad one cannot leave half a
        // list.
        m_orders = orders;
        m_error.reset();
    } catch (...) {
        // The same test as for a reply: the failure of an outdated request must not put its error
        // over a newer result. The exception thrown above for a missing list also arrives here.
        if (!self || generation != m_generation || m_accountId != account)
            co_return;
        m_error = failureMessage(std::current_exception());
    }
    // Reached after success and failure alike; outdated requests have returned before it.
    emit changed();
}

// ---- One order ----------------------------------------------------------------------------------

OrderScreenState::OrderScreenState(QObject *parent) : ScreenState(parent) {}

void OrderScreenState::setNumber(const QString &number)
{
    // Setting the same number again keeps the loaded order. A new number clears the old order
    // first but starts no load; that is left to load().
    if (number == m_number)
        return;
    m_number = number;
    m_order.reset();
    m_error.reset();
    emit numberChanged();
    emit changed();
}

QString OrderScreenState::error() const { return m_error ? t(*m_error) : QString(); }

QString OrderScreenState::code() const
{
    const QJsonValue value = order().value(u"code");
    return value.isNull() ? QString() : jsonText(value);
}

// A cancelled, returned or refunded order has no place on the path, which gives -1 and so false.
bool OrderScreenState::onPath() const { return deliveryIndex(jsonText(order().value(u"step"))) >= 0; }

QVariantList OrderScreenState::timeline() const
{
    const QJsonObject o = order();
    const int at = deliveryIndex(jsonText(o.value(u"step")));
    const QJsonObject times = o.value(u"times").toObject();
    QVariantList rows;
    // Off the delivery path there is no timeline at all, rather than one with every step undone.
    if (at < 0)
        return rows;
    for (int i = 0; i < kDeliverySteps; ++i) {
        const QString step = deliveryStep(i);
        const QString label = stepLabel(step);
        const QString date = when(times.value(step));
        // With "on_the_way", at is 2: rows 0 to 2 are done, row 2 is also current, and row 3 is
        // not yet done.
        const bool done = i <= at;
        // One text for the whole row: label, time if known, then the state, as in "Delivered, not
        // yet".
        QStringList spoken{label};
        if (!date.isEmpty())
            spoken.append(date);
        spoken.append(done ? t(QStringLiteral("done")) : t(QStringLiteral("not yet")));
        rows.append(QVariantMap{{QStringLiteral("step"), step},
                                {QStringLiteral("label"), label},
                                {QStringLiteral("date"), date},
                                {QStringLiteral("done"), done},
                                {QStringLiteral("current"), i == at},
                                {QStringLiteral("spoken"), spoken.join(QStringLiteral(", "))}});
    }
    return rows;
}

QString OrderScreenState::stateLabel() const { return stepLabel(jsonText(order().value(u"step"))); }

QColor OrderScreenState::stateColour() const { return stepColour(jsonText(order().value(u"step"))); }

// Without a rider this is an empty object, so the getters built on it need no check of their own.
// hasRider() tells the two cases apart.
QJsonObject OrderScreenState::rider() const { return order().value(u"rider").toObject(); }

QJsonObject OrderScreenState::courier() const { return order().value(u"courier").toObject(); }

bool OrderScreenState::hasRider() const { return order().value(u"rider").isObject(); }

QString OrderScreenState::riderTitle() const
{
    return t(QStringLiteral("On the way with")) + u' ' + jsonText(rider().value(u"name"));
}

QString OrderScreenState::riderSubtitle() const
{
    const QJsonValue seen = rider().value(u"seen");
    // Without a last sighting there is no time to name, so a general text takes its place.
    if (seen.isNull() || seen.isUndefined())
        return t(QStringLiteral("Coming to you"));
    return t(QStringLiteral("Last seen")) + u' ' + when(seen);
}

bool OrderScreenState::riderHasMap() const { return !jsonText(rider().value(u"map")).isEmpty(); }

bool OrderScreenState::riderHasPhone() const { return !jsonText(rider().value(u"phone")).isEmpty(); }

bool OrderScreenState::hasCourier() const { return order().value(u"courier").isObject(); }

QString OrderScreenState::courierName() const { return jsonText(courier().value(u"name")); }

QString OrderScreenState::courierSubtitle() const
{
    const QString tracking = jsonText(courier().value(u"tracking"));
    // Empty without a tracking number, so the prefix never stands alone.
    return tracking.isEmpty() ? QString() : t(QStringLiteral("Tracking no.")) + u' ' + tracking;
}

bool OrderScreenState::courierHasUrl() const { return !jsonText(courier().value(u"url")).isEmpty(); }

// Decided by the presence of a payment link, not by the "paid" flag that totalNote() reads.
bool OrderScreenState::owesPayment() const { return !jsonText(order().value(u"pay_link")).isEmpty(); }

QString OrderScreenState::itemsHeading() const
{
    return t(QStringLiteral("Items")) + QStringLiteral(" (") + jsonText(order().value(u"count")) + u')';
}

QVariantList OrderScreenState::items() const
{
    QVariantList out;
    for (const QJsonValue &value : order().value(u"items").toArray()) {
        const QJsonObject item = value.toObject();
        // Price and total are both shown as the order gives them; nothing is multiplied here.
        out.append(QVariantMap{
            {QStringLiteral("name"), jsonText(item.value(u"name"))},
            {QStringLiteral("detail"),
             qtyText(toD(item.value(u"qty"))) + QStringLiteral(" × ") + money(toD(item.value(u"price")))},
            {QStringLiteral("total"), money(toD(item.value(u"total")))}});
    }
    return out;
}

QString OrderScreenState::shipping() const
{
    const double amount = toD(order().value(u"shipping"));
    // An empty text stands for no charge: zero, or a negative amount, is not shown as a price.
    return amount > 0 ? money(amount) : QString();
}

QString OrderScreenState::discount() const
{
    const double amount = toD(order().value(u"discount"));
    // The order holds the discount as a positive amount, and the minus sign is added for display
    // only.
    return amount > 0 ? u'-' + money(amount) : QString();
}

QString OrderScreenState::total() const { return money(toD(order().value(u"total"))); }

QString OrderScreenState::totalNote() const
{
    const QJsonObject o = order();
    // Tested before the payment method, so a cash on delivery order that has been paid reads
    // "Paid".
    if (isTrue(o.value(u"paid")))
        return t(QStringLiteral("Paid"));
    if (jsonText(o.value(u"pay")) == u"cod")
        return t(QStringLiteral("Cash on delivery"));
    return t(QStringLiteral("Not paid yet"));
}

QVariantList OrderScreenState::returns() const
{
    QVariantList out;
    for (const QJsonValue &value : order().value(u"returns").toArray()) {
        const QJsonObject r = value.toObject();
        QStringList parts{returnLabel(jsonText(r.value(u"status")))};
        const QString pickup = jsonText(r.value(u"pickup"));
        // Only these two pickup states add a text; with any other value the subtitle is the
        // return's status alone.
        if (pickup == u"assigned")
            parts.append(t(QStringLiteral("A rider is coming to collect it")));
        else if (pickup == u"picked")
            parts.append(t(QStringLiteral("Collected — on its way to the store")));
        out.append(QVariantMap{{QStringLiteral("title"), t(QStringLiteral("Return")) + u' ' + jsonText(r.value(u"return_no"))},
                               {QStringLiteral("subtitle"), parts.join(kSep)}});
    }
    return out;
}

bool OrderScreenState::hasAddress() const { return !address().isEmpty(); }

bool OrderScreenState::pickup() const { return isTrue(order().value(u"pickup")); }

QString OrderScreenState::address() const { return jsonText(order().value(u"address")); }

bool OrderScreenState::showsCancel() const
{
    // Once a cancellation has been requested the offer goes away, even if the order still says it
    // can be cancelled.
    return isTrue(order().value(u"can_cancel")) && !cancelRequested();
}

bool OrderScreenState::cancelNow() const { return isTrue(order().value(u"cancel_now")); }

bool OrderScreenState::cancelRequested() const { return isTrue(order().value(u"cancel_requested")); }

bool OrderScreenState::canReturn() const { return isTrue(order().value(u"can_return")); }

QString OrderScreenState::path(const QString &tail) const
{
    // The number fills a single path segment: "A/1" becomes "A%2F1" and adds no level to the path.
    return QStringLiteral("/api/v1/shop/orders/") + encodedNumber() + tail;
}

QString OrderScreenState::encodedNumber() const
{
    // The number may come from an incoming link: encoded, it cannot lead the path elsewhere.
    return QString::fromLatin1(QUrl::toPercentEncoding(m_number));
}

// The number is stamped on the request along with the generation, because setNumber() changes only
// the number.
void OrderScreenState::load() { doLoad(++m_generation, m_number); }

void OrderScreenState::cancel(const QString &reason)
{
    // The action lasts until the reload, so the page cannot offer the cancel again before it.
    act(QStringLiteral("cancel"), [this, number = m_number, reason = reason.trimmed()] { return doCancel(number, reason); });
}

void OrderScreenState::again()
{
    // The path is built at the press, so a number set later does not redirect this request.
    act(QStringLiteral("again"), [this, target = path(QStringLiteral("/reorder"))] { return doAgain(target); });
}

void OrderScreenState::openReturn()
{
    // The page passes itself along as "orderPage", which gives the return screen the object whose
    // returnSent() reloads this order.
    Navigator::instance()->push(QStringLiteral("ReturnScreen"),
                                {{QStringLiteral("number"), m_number},
                                 {QStringLiteral("orderPage"), QVariant::fromValue<QObject *>(this)}});
}

void OrderScreenState::returnSent() { load(); }

void OrderScreenState::openInvoice() const
{
    // The shop's web page lives under "/shop/order/", unlike the API path with its plural
    // "orders".
    openShopPage(QStringLiteral("/shop/order/") + encodedNumber() + QStringLiteral("/invoice"));
}

void OrderScreenState::pay() const
{
    // Read again at the press, since a reload may have removed the link; without one nothing
    // opens.
    const QString link = jsonText(order().value(u"pay_link"));
    if (!link.isEmpty())
        openShopPage(link);
}

void OrderScreenState::openCourier() const
{
    const QString url = jsonText(courier().value(u"url"));
    if (!url.isEmpty())
        UrlLauncher::open(url);
}

void OrderScreenState::openMap() const
{
    const QString url = jsonText(rider().value(u"map"));
    if (!url.isEmpty())
        UrlLauncher::open(url);
}

void OrderScreenState::callRider() const
{
    const QString phone = jsonText(rider().value(u"phone"));
    if (!phone.isEmpty())
        UrlLauncher::open(QStringLiteral("tel:") + phone);
}

void OrderScreenState::copyCode() const
{
    const QString text = code();
    // Stops before the clipboard is touched, so an order without a code does not wipe what the
    // shopper copied earlier.
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    snack(QStringLiteral("Code copied"));
}

// Only the newest load counts: an older reload answered late would bring back what a cancel ended.
bool OrderScreenState::isNewest(quint64 generation, const QString &number) const
{
    // Both parts are needed: the generation drops older loads of the same order, and the number
    // drops a load begun before setNumber() switched to another order.
    return generation == m_generation && number == m_number;
}

QCoro::Task<> OrderScreenState::doLoad(quint64 generation, QString number)
{
    QPointer<OrderScreenState> self(this);
    try {
        const QJsonObject reply = co_await Api::instance()->get(path());
        // This looks only at the reply, so it may come before the test of self. The exception
        // leads to the handler below, which makes that test itself.
        if (!reply.value(u"order").isObject())
            throw std::runtime_error("no order");
        if (!self || !isNewest(generation, number))
            co_return;
        m_order = reply.value(u"order").toObject();
        m_error.reset();
    } catch (...) {
        if (!self || !isNewest(generation, number))
            co_return;
        // m_order is left as it was, so an order already loaded stays available next to the error.
        m_error = failureMessage(std::current_exception());
    }
    emit changed();
}

// Posts the cancellation, then awaits a fresh load as part of the same task. Number and reason are
// held by value, so they outlive the page. The reload is skipped when the page has gone or shows
// another order.
QCoro::Task<> OrderScreenState::doCancel(QString number, QString reason)
{
    QPointer<OrderScreenState> self(this);
    // Built before the first wait, while the object still exists; after it, members may be used
    // only through self.
    const QString target = path(QStringLiteral("/cancel"));
    // The outcome is shown even when the shopper has left the page meanwhile.
    try {
        const QJsonObject reply = co_await Api::instance()->postJson(target, reasonBody(reason));
        // Only a true "cancelled" means the order has ended; any other successful reply is
        // reported as a request.
        snack(isTrue(reply.value(u"cancelled")) ? QStringLiteral("Order cancelled") : QStringLiteral("Cancellation requested"));
    } catch (...) {
        snack(failureMessage(std::current_exception()));
    }
    // Whatever came of it, the page (when still open) shows the order as it now stands.
    if (self && number == m_number)
        co_await doLoad(++m_generation, number);
}

QCoro::Task<> OrderScreenState::doAgain(QString target)
{
    QPointer<OrderScreenState> self(this);
    try {
        const QJsonObject reply = co_await Api::instance()->postJson(target, QJsonObject());
        // Unlike a cancellation, the outcome is not reported once the page has gone.
        if (!self)
            co_return;
        // The reorder changes the cart on the server, so the shared cart is fetched again for the
        // screens that follow it.
        if (Cart::instance())
            Cart::instance()->load(Api::instance());
        const QString added = t(QStringLiteral("Added to cart")) + QStringLiteral(": ") + jsonText(reply.value(u"added"));
        snack(added);
    } catch (...) {
        if (!self)
            co_return;
        snack(failureMessage(std::current_exception()));
    }
}
