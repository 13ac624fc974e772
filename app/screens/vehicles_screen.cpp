/*
 * Loads the account's vehicles, runs the actions on them and answers the view from the last good
 * reply. m_data keeps that reply whole; the vehicle getters read it on demand, and the changed
 * signal rebuilds the row model from it. Most actions pass act() a key and a post(), which sends
 * the body, shows a notice and then waits for doLoad(). Asking for a code and fetching providers
 * stand apart: the first sets m_codeSent, the second ends in shareSheetRequested. The screen can
 * be destroyed while a coroutine waits, so each holds a QPointer to it and checks that before
 * touching members.
 */
#include "vehicles_screen.h"

#include "api/api.h"
#include "data/json_text.h"
#include "i18n/i18n.h"
#include "platform/url_launcher.h"
#include "screens/vehicle_card.h"
#include "widgets/notices.h"
#include "widgets/shop_widgets.h"

#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>

namespace {

const QString kVehicles = QStringLiteral("/api/v1/shop/vehicles");

// The name may hold a slash itself: "otp/verify" gives "/api/v1/shop/vehicles/otp/verify".
QString action(const QString &name) { return kVehicles + u'/' + name; }

// Bodies are built out here: g++ 12 cannot build braced initialisers inside a coroutine.
QJsonObject body(const QString &key, const QJsonValue &value)
{
    QJsonObject out;
    out.insert(key, value);
    return out;
}

// The body for an action on one vehicle: the key "on" with true gives {"reg": reg, "on": true}.
QJsonObject regBody(const QString &reg, const QString &key, const QJsonValue &value)
{
    QJsonObject out = body(QStringLiteral("reg"), reg);
    out.insert(key, value);
    return out;
}

QVariantList providerList(const QJsonValue &providers)
{
    QVariantList out;
    for (const QJsonValue &value : providers.toArray()) {
        const QJsonObject provider = value.toObject();
        out.append(QVariantMap{{QStringLiteral("slug"), jsonText(provider.value(u"slug"))},
                               {QStringLiteral("name"), jsonText(provider.value(u"name"))}});
    }
    return out;
}

} // namespace

VehiclesScreenState::VehiclesScreenState(QObject *parent) : ScreenState(parent)
{
    // Rows follow the signal rather than the load, so any code that changes m_data must emit
    // changed or the cards stay as they were.
    connect(this, &VehiclesScreenState::changed, this, [this] { m_vehicles.setRows(vehicleRows()); });
}

QString VehiclesScreenState::codeFromLink(const QString &text)
{
    QString code = text.trimmed();
    // With no slash lastIndexOf() gives -1, so the cut starts at 0 and keeps the whole text.
    // "care/add?code=K7Q2" becomes "add?code=K7Q2" here and "K7Q2" below.
    code = code.mid(code.lastIndexOf(u'/') + 1);
    const qsizetype at = code.lastIndexOf(QStringLiteral("code="));
    // 5 is the length of "code="; a bare code has no such mark and passes unchanged.
    return at < 0 ? code : code.mid(at + 5);
}

QString VehiclesScreenState::oneTimeCode(const QString &typed)
{
    // An unbroken run wins over stray digits before it: "In 10 min: 482913" gives 482913, not
    // 104829. A longer run is cut to its first six.
    static const QRegularExpression sixInARow(QStringLiteral("[0-9]{6}"));
    const QRegularExpressionMatch match = sixInARow.match(typed);
    if (match.hasMatch())
        return match.captured(0);
    // No run of six: the digits are gathered across gaps, so "482 913" gives 482913 and a
    // half-typed "48" stays 48.
    QString digits;
    for (const QChar c : typed)
        if (c >= u'0' && c <= u'9' && digits.size() < 6)
            digits.append(c);
    return digits;
}

// Translated at each read, so the message follows the current language.
QString VehiclesScreenState::error() const { return m_error ? t(*m_error) : QString(); }

int VehiclesScreenState::vehicleCount() const { return m_data ? int(m_data->value(u"vehicles").toArray().size()) : 0; }

bool VehiclesScreenState::proven() const
{
    // Before the first load this is a null value, which is no bool, so the answer is false.
    const QJsonValue proven = m_data ? m_data->value(u"proven") : QJsonValue();
    return proven.isBool() && proven.toBool();
}

bool VehiclesScreenState::sms() const
{
    const QJsonValue sms = m_data ? m_data->value(u"sms") : QJsonValue();
    return sms.isBool() && sms.toBool();
}

QVariantList VehiclesScreenState::found() const
{
    QVariantList out;
    if (!m_data)
        return out;
    // An entry whose held is missing or not a bool reads as not held.
    for (const QJsonValue &value : m_data->value(u"found").toArray()) {
        const QJsonObject entry = value.toObject();
        out.append(QVariantMap{
            {QStringLiteral("reg"), jsonText(entry.value(u"reg"))},
            {QStringLiteral("title"), jsonText(entry.value(u"desc")) + u' ' + jsonText(entry.value(u"reg_label"))},
            {QStringLiteral("provider"), jsonText(entry.value(u"provider_name"))},
            // Another account has it: a claim could only be refused.
            {QStringLiteral("held"), entry.value(u"held").toBool(false)}});
    }
    return out;
}

QVariantList VehiclesScreenState::vehicleRows() const
{
    QVariantList out;
    if (!m_data)
        return out;
    for (const QJsonValue &value : m_data->value(u"vehicles").toArray())
        out.append(vehicleCard(value.toObject()));
    return out;
}

// Compares through jsonText(), as vehicleCard() does when it fills reg, so the value a card hands
// back matches its own vehicle.
bool VehiclesScreenState::hasVehicle(const QString &reg) const
{
    if (!m_data)
        return false;
    for (const QJsonValue &value : m_data->value(u"vehicles").toArray())
        if (jsonText(value.toObject().value(u"reg")) == reg)
            return true;
    return false;
}

// A refused link still ends in the reload that post() makes, so the list is fetched on both
// branches.
void VehiclesScreenState::start()
{
    if (m_link.isEmpty())
        load();
    else
        addLink(m_link);
}

// The returned task is dropped on purpose: a QCoro task starts at once and runs on without being
// awaited.
void VehiclesScreenState::load() { doLoad(); }

void VehiclesScreenState::addLink(const QString &text)
{
    // Not checked here: an empty code goes to the server, whose message says what is wrong.
    act(QStringLiteral("link"), [this, code = codeFromLink(text)] {
        return post(action(QStringLiteral("link")), body(QStringLiteral("code"), code), QStringLiteral("Vehicle added."));
    });
}

QString VehiclesScreenState::takeCode(const QString &typed)
{
    const QString code = oneTimeCode(typed);
    // The signal goes out only on a real change, but the code is returned in any case: typing "x"
    // after 482913 changes nothing here, yet the field still has to drop the "x".
    if (code != m_codeInput) {
        m_codeInput = code;
        emit inputsChanged();
    }
    return code;
}

// A code asked for while another is on its way would void the first and use up one of the few allowed.
void VehiclesScreenState::sendCode()
{
    act(QStringLiteral("code"), [this] { return doSendCode(); });
}

void VehiclesScreenState::verify()
{
    // The lambda reads m_codeInput when it runs, not when it is made.
    act(QStringLiteral("verify"), [this] {
        return post(action(QStringLiteral("otp/verify")), body(QStringLiteral("code"), m_codeInput.trimmed()),
                    QStringLiteral("Mobile number proven."));
    });
}

void VehiclesScreenState::claim(const QString &reg)
{
    // The registration is part of the key, so claims on two vehicles count as two different
    // actions.
    act(QStringLiteral("claim/") + reg, [this, reg] {
        return post(action(QStringLiteral("claim")), body(QStringLiteral("reg"), reg), QStringLiteral("Vehicle added."));
    });
}

void VehiclesScreenState::share(const QString &reg) { doShare(reg); }

void VehiclesScreenState::shareWith(const QString &reg, const QString &provider)
{
    act(QStringLiteral("share/") + reg, [this, reg, provider] {
        return post(action(QStringLiteral("share")), regBody(reg, QStringLiteral("provider"), provider),
                    QStringLiteral("Shared."));
    });
}

void VehiclesScreenState::stopSharing(const QJsonValue &shareId)
{
    // The text form of the id serves only the key; the body carries the id with its JSON type
    // unchanged.
    act(QStringLiteral("revoke/") + jsonText(shareId),
        [this, shareId] { return post(action(QStringLiteral("revoke")), body(QStringLiteral("id"), shareId)); });
}

// Goes straight to post(), without act() and so without a key. The reload after a refusal brings
// the server's value back.
void VehiclesScreenState::setPassOn(const QString &reg, bool on)
{
    post(action(QStringLiteral("pass-on")), regBody(reg, QStringLiteral("on"), on));
}

void VehiclesScreenState::remove(const QString &reg)
{
    // At once, without a question: the workshop's care card adds it again.
    act(QStringLiteral("remove/") + reg, [this, reg] { return post(action(QStringLiteral("remove")), body(QStringLiteral("reg"), reg)); });
}

void VehiclesScreenState::openLink(const QString &url) const
{
    if (!url.isEmpty())
        UrlLauncher::open(url, true);
}

QCoro::Task<> VehiclesScreenState::doLoad()
{
    QPointer<VehiclesScreenState> self(this);
    // Loads can overlap (an action's reload beside F5); only the latest one's answer is shown.
    const quint64 ticket = ++m_loads;
    try {
        const QJsonObject reply = co_await Api::instance()->get(kVehicles);
        // With loads 1 and 2 under way m_loads is 2, so answer 1 is dropped whether it comes first
        // or last. self is tested first because m_loads belongs to the object.
        if (!self || ticket != m_loads)
            co_return;
        m_data = reply;
        m_error.reset();
    } catch (...) {
        // A late failure is dropped too, or it would put its error beside a newer load's answer.
        if (!self || ticket != m_loads)
            co_return;
        // Seen only while nothing has loaded; a failed reload keeps the list as it was.
        m_error = failureMessage(std::current_exception());
    }
    emit changed();
}

// The arguments are taken by value so that they live in the coroutine's frame; references could
// dangle once the caller has returned.
QCoro::Task<> VehiclesScreenState::post(QString path, QJsonObject body, std::optional<QString> done)
{
    QPointer<VehiclesScreenState> self(this);
    const std::optional<QString> failure = co_await postForFailure(path, body);
    if (!self)
        co_return;
    // Success without a done text is silent, as when sharing is stopped or a vehicle is removed.
    if (failure)
        snack(*failure);
    else if (done)
        snack(*done);
    // Reloads after a failure as well. The task ends only when the reload has, so whoever awaits
    // it waits for both.
    co_await doLoad();
}

QCoro::Task<> VehiclesScreenState::doSendCode()
{
    QPointer<VehiclesScreenState> self(this);
    const std::optional<QString> failure = co_await postForFailure(action(QStringLiteral("otp")), {});
    if (!self)
        co_return;
    // On failure m_codeSent keeps its value: after a failed first try it is still false, after a
    // failed repeat still true.
    if (failure) {
        snack(*failure);
        co_return;
    }
    m_codeSent = true;
    emit changed();
}

QCoro::Task<> VehiclesScreenState::doShare(QString reg)
{
    QPointer<VehiclesScreenState> self(this);
    QVariantList providers;
    try {
        const QJsonObject reply = co_await Api::instance()->get(action(QStringLiteral("providers")));
        // A reply without a list is treated like a failed fetch: the list stays empty and the
        // sheet is still requested.
        if (reply.value(u"providers").isArray())
            providers = providerList(reply.value(u"providers"));
    } catch (...) {
        // The sheet opens with its heading alone.
    }
    // The card is gone when its vehicle left the list in the meantime.
    if (!self || !hasVehicle(reg))
        co_return;
    emit shareSheetRequested(reg, providers);
}
