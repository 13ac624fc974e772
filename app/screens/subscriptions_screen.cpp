/*
 * Lists the account's recurring plans and cancels or renews them. `doLoad` keeps the raw records
 * and emits `changed`, whose connection in the constructor rebuilds the row model from `rowList`,
 * so the rows follow a language switch too. `cancel` and `renew` hand their coroutines to `act`
 * under a key made of action and id. A failed load is kept in `m_error`, while a failed action is
 * only shown as a snack.
 */
#include "subscriptions_screen.h"

#include "api/api.h"
#include "data/json_text.h"
#include "data/local_date.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "widgets/notices.h"
#include "widgets/shop_widgets.h"

#include <QPointer>
#include <QUrl>
#include <stdexcept>

namespace {

// The id goes in as the server sent it, encoded, so nothing in it can change the path it goes into.
QString actionPath(const QString &id, const QString &action)
{
    // The slash before the action is added after encoding, so an id such as "a/b" becomes "a%2Fb"
    // and stays one path segment.
    return QStringLiteral("/api/v1/shop/subscriptions/") + QString::fromLatin1(QUrl::toPercentEncoding(id)) + u'/'
           + action;
}

// Only a JSON true counts; the text "true" and the number 1 both give false.
bool isTrue(const QJsonValue &value) { return value.isBool() && value.toBool(); }

} // namespace

SubscriptionsScreenState::SubscriptionsScreenState(QObject *parent) : ScreenState(parent)
{
    connect(this, &SubscriptionsScreenState::changed, this, [this] { m_rows.setRows(rowList()); });
}

QString SubscriptionsScreenState::error() const { return m_error ? t(*m_error) : QString(); }

QVariantList SubscriptionsScreenState::rowList() const
{
    QVariantList out;
    if (!m_subscriptions)
        return out;
    for (const QJsonValue &value : *m_subscriptions) {
        const QJsonObject s = value.toObject();
        const bool autoPay = isTrue(s.value(u"auto"));
        const bool cancelled = jsonText(s.value(u"status")) == u"cancelled";
        QString line = money(toD(s.value(u"price"))) + QStringLiteral(" / ") + t(jsonText(s.value(u"cycle")))
                       + QStringLiteral(" · ") + t(jsonText(s.value(u"status")));
        if (autoPay)
            line += QStringLiteral(" · ⚡ ") + t(QStringLiteral("Auto-pay"));
        const QString date = jsonText(s.value(u"renew"));
        // A record without a date is never expired and gets no renewal text.
        const bool expired = !date.isEmpty() && isBeforeToday(date);
        QString renewal;
        if (!date.isEmpty())
            renewal = (expired ? t(QStringLiteral("Expired")) : t(QStringLiteral("Renews"))) + u' ' + date;
        const QString id = jsonText(s.value(u"id"));
        // A record without an id has no path to act on.
        const bool actions = !cancelled && !id.isEmpty();
        // An active auto-pay plan with an id offers only Cancel, as it renews by itself; without
        // auto-pay it offers both actions; a cancelled plan offers neither. Being expired changes
        // the text but not the actions.
        out.append(QVariantMap{
            {QStringLiteral("key"), id},
            {QStringLiteral("id"), id},
            {QStringLiteral("plan"), jsonText(s.value(u"plan"))},
            {QStringLiteral("line"), line},
            {QStringLiteral("renewal"), renewal},
            {QStringLiteral("expired"), expired},
            {QStringLiteral("showsRenew"), actions && !autoPay},
            {QStringLiteral("showsCancel"), actions},
        });
    }
    return out;
}

void SubscriptionsScreenState::load() { doLoad(); }

void SubscriptionsScreenState::cancel(const QString &id)
{
    // The prefix keeps the two actions on one plan apart, as in "cancel/7" and "renew/7". The
    // lambda is not a coroutine itself: it calls `doCancel`, whose by-value parameter holds the id
    // across the wait, so the running task does not need the lambda's captures.
    if (!id.isEmpty())
        act(QStringLiteral("cancel/") + id, [this, id] { return doCancel(id); });
}

void SubscriptionsScreenState::renew(const QString &id)
{
    if (!id.isEmpty())
        act(QStringLiteral("renew/") + id, [this, id] { return doRenew(id); });
}

QCoro::Task<> SubscriptionsScreenState::doLoad()
{
    QPointer<SubscriptionsScreenState> self(this);
    try {
        const QJsonObject reply = co_await Api::instance()->get(QStringLiteral("/api/v1/shop/subscriptions"));
        const QJsonValue list = reply.value(u"subscriptions");
        if (!list.isArray())
            throw std::runtime_error("subscriptions is not a list");
        if (!self)
            co_return;
        // Non-objects are dropped here rather than in `rowList`, so `count` matches the number of
        // rows.
        QJsonArray records;
        for (const QJsonValue &record : list.toArray())
            if (record.isObject())
                records.append(record);
        m_subscriptions = records;
        m_error.reset();
    } catch (...) {
        if (!self)
            co_return;
        // `m_subscriptions` is left as it was, so a failed reload keeps the earlier rows along
        // with the error.
        m_error = failureMessage(std::current_exception());
    }
    emit changed();
}

QCoro::Task<> SubscriptionsScreenState::doCancel(QString id)
{
    QPointer<SubscriptionsScreenState> self(this);
    const std::optional<QString> failure = co_await postForFailure(actionPath(id, QStringLiteral("cancel")), {});
    if (!self)
        co_return;
    // A value here means the post failed. On success the list is loaded again, so the plan's new
    // status comes from the server rather than being guessed here.
    if (failure)
        snack(*failure);
    else
        load();
}

QCoro::Task<> SubscriptionsScreenState::doRenew(QString id)
{
    QPointer<SubscriptionsScreenState> self(this);
    try {
        const QJsonObject reply = co_await Api::instance()->postJson(actionPath(id, QStringLiteral("renew")), {});
        if (!self)
            co_return;
        // The reply can say the plan is automatic even if the row offered Renew; then there is
        // nothing to pay by hand and no page is opened.
        if (isTrue(reply.value(u"auto"))) {
            snack(QStringLiteral("This plan renews automatically"));
            co_return;
        }
        // Paid on the store's site; the list shows the new state on the next visit. Waited for, so
        // the renewal stays under way until the browser has the page.
        co_await openShopPage(QStringLiteral("/shop/checkout"));
    } catch (...) {
        // Whatever the post or the opening of the page throws ends here; once the screen is gone,
        // it is dropped silently.
        if (self)
            snack(failureMessage(std::current_exception()));
    }
}
