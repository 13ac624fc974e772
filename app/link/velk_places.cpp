/*
 * Fills the placement list first from the copy saved for the language and then from the server's
 * answer, and keeps the set of ids closed today. start() reads both from Preferences once per run
 * and then calls refresh(), which replaces and saves the list only when the answer is accepted.
 * The static methods work on the one object behind instance(), so QML and C++ share its state.
 * Both signals are sent only when the value behind them really differs.
 */
#include "velk_places.h"

#include "api/api.h"
#include "link/velk_net.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

using namespace std::chrono_literals;

namespace {

const QString kListKey = QStringLiteral("velk.places.");
// This prefix itself begins with kListKey, so a scan of the keys has to compare with the whole of
// it.
const QString kClosedKey = QStringLiteral("velk.places.closed.");

std::function<QDateTime()> &placesClock()
{
    static std::function<QDateTime()> current = [] { return QDateTime::currentDateTimeUtc(); };
    return current;
}

} // namespace

VelkPlaces *VelkPlaces::instance()
{
    static VelkPlaces *places = new VelkPlaces;
    return places;
}

VelkPlaces *VelkPlaces::create(QQmlEngine *, QJSEngine *)
{
    // C++ callers share this object, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void VelkPlaces::setItems(QJsonArray items)
{
    if (items == m_items)
        return;
    m_items = std::move(items);
    emit itemsChanged();
}

void VelkPlaces::start()
{
    VelkPlaces *self = instance();
    if (self->m_started)
        return;
    // Set before the signals below, so a slot that calls start() again returns at once.
    self->m_started = true;
    const QString lang = Preferences::text(QStringLiteral("app_lang")).value_or(QStringLiteral("en"));
    if (const std::optional<QString> saved = Preferences::text(kListKey + lang))
        self->setItems(list(QJsonDocument::fromJson(saved->toUtf8()).array()));
    // Entries of other days stay in the store and are simply not read as closed.
    const QString day = today();
    QSet<QString> closed;
    for (const QString &key : Preferences::keys())
        if (key.startsWith(kClosedKey) && Preferences::text(key) == day)
            closed.insert(key.mid(kClosedKey.size()));
    if (closed != self->m_closed) {
        self->m_closed = closed;
        emit self->closedChanged();
    }
    // Not awaited: the saved list stays in use until the answer arrives.
    refresh(lang);
}

// Each failed step returns before setItems(), so the list in use and the saved one both stay. An
// accepted answer whose "items" is missing or no array counts as an empty list and clears both.
QCoro::Task<> VelkPlaces::refresh(QString lang)
{
    Api *api = Api::instance();
    if (!api)
        co_return;
    const QUrl url(api->base() + QStringLiteral("/api/v1/apps/placements?app=")
                   + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral(TALVOR_FAMILY_ID)))
                   + QStringLiteral("&lang=") + QString::fromLatin1(QUrl::toPercentEncoding(lang)));
    const VelkReply reply = co_await velkGet(url, 8s);
    if (!reply.ok())
        co_return;
    const std::optional<QString> text = velkUtf8(reply.body);
    if (!text)
        co_return;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    const QJsonValue ok = document.object().value(u"ok");
    // Only a JSON true passes; 1 or "true" in quotes ends here.
    if (!document.isObject() || !ok.isBool() || !ok.toBool())
        co_return;
    const QJsonArray items = document.object().value(u"items").toArray();
    instance()->setItems(list(items));
    // Saved as received, which is why start() puts the saved text through list() again.
    Preferences::setText(kListKey + lang, QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)));
}

QJsonArray VelkPlaces::list(const QJsonValue &value)
{
    QJsonArray out;
    for (const QJsonValue &element : value.toArray())
        if (element.isObject())
            out.append(element);
    return out;
}

void VelkPlaces::open(const QString &url)
{
    // Trimmed first, since strict parsing refuses stray spaces. A link without a scheme may parse,
    // but then matches none of the schemes below.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        return;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == u"https" || scheme == u"http" || scheme == u"tel" || scheme == u"mailto")
        UrlLauncher::open(url.trimmed());
}

void VelkPlaces::close(const QString &id)
{
    VelkPlaces *self = instance();
    if (!self->m_closed.contains(id)) {
        QSet<QString> closed = self->m_closed;
        closed.insert(id);
        self->m_closed = closed;
        emit self->closedChanged();
    }
    // Written even when the set already holds the id, so a repeated close after midnight stores
    // the new day.
    Preferences::setText(kClosedKey + id, today());
}

// 19800 seconds are India's 5 h 30 min ahead of UTC, the same all year: 18:30 UTC on 4 January
// 2026 gives "2026-01-05".
QString VelkPlaces::today() { return now().toUTC().addSecs(19800).date().toString(QStringLiteral("yyyy-MM-dd")); }

std::optional<QColor> VelkPlaces::hex(const QJsonValue &value)
{
    static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    const QString text = value.isString() ? value.toString() : value.toVariant().toString();
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // The six digits fill the low three bytes and the top one makes the colour opaque: "#0A1B2C"
    // becomes 0xFF0A1B2C.
    return QColor::fromRgb(QRgb(0xFF000000u | text.mid(1).toUInt(nullptr, 16)));
}

QDateTime VelkPlaces::now() { return placesClock()(); }

void VelkPlaces::setClock(std::function<QDateTime()> next)
{
    // An empty function brings the system clock back, so now() has something to call.
    placesClock() = next ? std::move(next) : [] { return QDateTime::currentDateTimeUtc(); };
}

// Clears memory only; what Preferences holds stays, and the next start() reads it back.
void VelkPlaces::forgetRun()
{
    VelkPlaces *self = instance();
    self->m_started = false;
    self->setItems({});
    if (!self->m_closed.isEmpty()) {
        self->m_closed.clear();
        emit self->closedChanged();
    }
}
