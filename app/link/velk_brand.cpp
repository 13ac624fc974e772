/*
 * Keeps one store's design for the whole app, taken first from Preferences and then from the API.
 * load() records the store, shows its saved copy and calls refresh(), which saves a good reply and
 * shows it if that store is still the current one. A failed or refused fetch changes neither the
 * saved copy nor the design on show. Both paths meet in setDesign(), which signals only a real
 * change.
 */
#include "velk_brand.h"

#include "api/api.h"
#include "link/velk_net.h"
#include "platform/preferences.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

using namespace std::chrono_literals;

VelkBrand *VelkBrand::instance()
{
    static VelkBrand *brand = new VelkBrand;
    return brand;
}

VelkBrand *VelkBrand::create(QQmlEngine *, QJSEngine *)
{
    // The engine would otherwise own what its factory returns and delete it, while C++ callers
    // still use the static pointer.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

QString VelkBrand::key(const QString &store) { return QStringLiteral("velk.brand.") + store; }

QColor VelkBrand::colour(const QJsonValue &value, const QColor &fallback)
{
    static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    const QString text = value.toString();
    if (!value.isString() || !pattern.match(text).hasMatch())
        return fallback;
    // The pattern has already ensured six hex digits, so "#1A2B3C" parses to 0x1A2B3C, and the OR
    // adds full alpha: 0xFF1A2B3C.
    return QColor::fromRgb(QRgb(0xFF000000u | text.mid(1).toUInt(nullptr, 16)));
}

void VelkBrand::setDesign(const QJsonObject &design)
{
    // An unset design equals no object, so the first one is signalled even when it is empty.
    if (m_design == design)
        return;
    m_design = design;
    emit designChanged();
}

void VelkBrand::load(const QString &store)
{
    VelkBrand *self = instance();
    self->m_started = true;
    self->m_currentStore = store;
    // Nothing saved for this store: the design in force stays until a fetch brings one.
    if (const std::optional<QString> saved = Preferences::text(key(store))) {
        const QJsonDocument document = QJsonDocument::fromJson(saved->toUtf8());
        if (document.isObject())
            self->setDesign(document.object());
    }
    refresh();
}

QCoro::Task<> VelkBrand::refresh()
{
    VelkBrand *self = instance();
    Api *api = Api::instance();
    if (self->m_refreshing || !api)
        co_return;
    self->m_refreshing = true;
    // Copied before the await: m_currentStore may change while the reply is on its way, and the
    // reply belongs to the store that was asked for.
    const QString store = self->m_currentStore;
    const VelkReply reply = co_await velkGet(
        QUrl(api->base() + QStringLiteral("/api/v1/design?store=") + QString::fromLatin1(QUrl::toPercentEncoding(store))),
        8s);
    self->m_refreshing = false;
    if (reply.status == 200 && reply.error == QNetworkReply::NoError) {
        const std::optional<QString> text = velkUtf8(reply.body);
        const QJsonDocument document = text ? QJsonDocument::fromJson(text->toUtf8()) : QJsonDocument();
        const QJsonValue ok = document.object().value(u"ok");
        if (document.isObject() && ok.isBool() && ok.toBool()) {
            Preferences::setText(key(store), QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
            // Another store was chosen meanwhile: keep this one's design for its next visit only.
            if (store == self->m_currentStore)
                self->setDesign(document.object());
        }
    }
    // The store changed while this fetch ran, which kept a fetch for it from starting: fetch it now.
    if (store != self->m_currentStore)
        refresh();
}

void VelkBrand::ensure()
{
    if (!instance()->m_started)
        load();
}

void VelkBrand::forgetRun()
{
    VelkBrand *self = instance();
    self->m_started = false;
    self->m_refreshing = false;
    self->m_currentStore = QStringLiteral("root");
    if (self->m_design) {
        self->m_design.reset();
        emit self->designChanged();
    }
}
