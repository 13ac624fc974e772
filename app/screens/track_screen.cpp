/*
 * Looks up one order by its number and a phone number, and shows how far its delivery has got.
 * `go` numbers each request and starts `doTrack`, which uses an answer only if no newer request
 * was started meanwhile. The getters work out their texts from `m_order` at each call, so they
 * come out in the current language.
 */
#include "track_screen.h"

#include "api/api.h"
#include "data/json_text.h"
#include "data/money.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "screens/order_status.h"
#include "widgets/shop_widgets.h"

#include <QPointer>
#include <stdexcept>

namespace {

// Kept out of the coroutine: g++ 12 cannot build braced initialisers inside one.
QJsonObject trackBody(const QString &orderNo, const QString &phone)
{
    QJsonObject body;
    body.insert(QStringLiteral("order_no"), orderNo);
    body.insert(QStringLiteral("phone"), phone);
    return body;
}

Query storeQuery(const QString &slug) { return {{QStringLiteral("store"), slug}}; }

} // namespace

TrackScreenState::TrackScreenState(QObject *parent) : ScreenState(parent) {}

QString TrackScreenState::error() const { return m_error ? t(*m_error) : QString(); }

QString TrackScreenState::heading() const
{
    if (!m_order)
        return {};
    return jsonText(m_order->value(u"order_no")) + QStringLiteral(" · ") + money(toD(m_order->value(u"total")));
}

QString TrackScreenState::status() const
{
    // A step that `deliveryIndex` knows is already shown by `steps`, so the status text is kept
    // for orders whose step gives a negative index.
    if (!m_order || deliveryIndex(jsonText(m_order->value(u"step"))) >= 0)
        return {};
    return t(jsonText(m_order->value(u"status")));
}

QVariantList TrackScreenState::steps() const
{
    QVariantList out;
    if (!m_order)
        return out;
    const int at = deliveryIndex(jsonText(m_order->value(u"step")));
    const QJsonObject times = m_order->value(u"times").toObject();
    for (int i = 0; i < kDeliverySteps; ++i) {
        const QString step = deliveryStep(i);
        const QString time = jsonText(times.value(step));
        const QString day = time.isEmpty() ? QString() : istDay(time);
        // With `at` = 2, steps 0 to 2 are done and the later ones are not; a negative `at` leaves
        // every step not done.
        const bool done = at >= 0 && i <= at;
        // One text for the whole step: label, day and state, or just label and state when the step
        // has no time.
        QStringList spoken{stepLabel(step)};
        if (!day.isEmpty())
            spoken.append(day);
        spoken.append(done ? t(QStringLiteral("done")) : t(QStringLiteral("not yet")));
        out.append(QVariantMap{{QStringLiteral("label"), stepLabel(step)},
                               {QStringLiteral("day"), day},
                               {QStringLiteral("done"), done},
                               {QStringLiteral("spoken"), spoken.join(QStringLiteral(", "))}});
    }
    return out;
}

void TrackScreenState::go()
{
    m_error.reset();
    emit changed();
    // Counted up before the call, so of requests 4 and 5 only 5 still equals `m_request`,
    // whichever answer comes first.
    doTrack(++m_request, m_orderNo.trimmed(), m_phone.trimmed(), Session::instance()->slug());
}

QCoro::Task<> TrackScreenState::doTrack(quint64 request, QString orderNo, QString phone, QString slug)
{
    QPointer<TrackScreenState> self(this);
    try {
        const QJsonObject reply = co_await Api::instance()->postJson(QStringLiteral("/api/v1/shop/track"),
                                                                     trackBody(orderNo, phone), storeQuery(slug));
        if (!reply.value(u"order").isObject())
            throw std::runtime_error("no order");
        // An answer to an older request would show an order the shopper no longer asks about.
        if (!self || request != m_request)
            co_return;
        m_order = reply.value(u"order").toObject();
    } catch (...) {
        // Failures of older requests are dropped as well. `self` is tested first because
        // `m_request` is a member and can only be read while the screen exists.
        if (!self || request != m_request)
            co_return;
        // The earlier order goes away, so the error does not stand beside an order from another
        // lookup.
        m_order.reset();
        m_error = failureMessage(std::current_exception());
    }
    emit changed();
}
