/*
 * Keeps the list of apps current from the built-in table, the saved document and a fetched one,
 * the last two passing the same check in apply(). ensureVelkRegistry() reads the saved copy once
 * and then starts the refreshes; refreshVelkRegistry() shares a running fetch or its remembered
 * result among unforced callers. Callers that find work under way wait for a signal, so flags and
 * results must be set before it is sent.
 */
#include "velk_registry.h"

#include "api/api.h"
#include "platform/preferences.h"
#include "velk_content.h"
#include "velk_net.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

using namespace std::chrono_literals;

namespace {
const QString kRegistryKey = QStringLiteral("velk.registry");
} // namespace

QCoro::Task<bool> VelkRegistry::fetch(quint64 generation)
{
    Api *api = Api::instance();
    if (!api)
        co_return false;
    const QUrl url(api->base() + QStringLiteral("/static/velk-apps.json?t=") + velkMinuteStamp());
    const VelkReply reply = co_await velkGet(url, 20s, kVelkDocumentMax);
    // Checked after the wait and before apply(), so an answer from before a reset() cannot change
    // the list.
    if (!reply.ok() || generation != m_generation)
        co_return false;
    const std::optional<QString> text = velkUtf8(reply.body);
    if (!text || !apply(*text))
        co_return false;
    // Reached only by an accepted document, so a rejected one never replaces the saved text. The
    // result is the store's, though the document is already in use by then.
    co_return Preferences::setText(kRegistryKey, *text);
}

VelkRegistry::VelkRegistry() : m_apps(velkBuiltInApps()) {}

VelkRegistry *VelkRegistry::instance()
{
    static VelkRegistry *registry = new VelkRegistry;
    return registry;
}

VelkRegistry *VelkRegistry::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

// Leaves the version alone; apply() raises it afterwards.
void VelkRegistry::setApps(const QList<VelkApp> &apps)
{
    if (!apps.isEmpty())
        m_apps = apps;
}

bool VelkRegistry::apply(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonValue list = document.object().value(u"apps");
    if (!list.isArray())
        return false;
    // Collected aside, so one bad entry, even the last, rejects the document with nothing changed.
    QList<VelkApp> apps;
    for (const QJsonValue &entry : list.toArray()) {
        std::optional<VelkApp> app = VelkApp::fromJson(entry);
        if (!app)
            return false;
        apps.append(*app);
    }
    // Counted before the shop is added below: a document with a single app is refused.
    if (apps.size() < 2)
        return false;
    const auto hasShop = std::any_of(apps.begin(), apps.end(), [](const VelkApp &app) { return app.id == u"shop"; });
    // velkSelfUpdate() looks its app up by the id "shop", so a document without it gets the
    // built-in entry.
    if (!hasShop) {
        for (const VelkApp &builtIn : velkBuiltInApps())
            if (builtIn.id == u"shop")
                apps.append(builtIn);
    }
    setApps(apps);
    // Raised after the list is replaced, so slots of versionChanged() read the new apps.
    ++m_version;
    emit versionChanged();
    return true;
}

void VelkRegistry::reset()
{
    m_apps = velkBuiltInApps();
    m_loaded = false;
    m_loading = false;
    // A fetch from before the reset returns without counting itself down, so zero stays right.
    m_fetches = 0;
    m_lastResult.reset();
    ++m_generation;
    if (m_version != 0) {
        m_version = 0;
        emit versionChanged();
    }
}

QCoro::Task<> ensureVelkRegistry()
{
    VelkRegistry *registry = VelkRegistry::instance();
    if (registry->m_loaded)
        co_return;
    if (registry->m_loading) {
        co_await qCoro(registry, &VelkRegistry::loadFinished);
        co_return;
    }
    // The steps up to loadFinished() do not suspend, so another caller meets this flag only when
    // run from within them, such as from a versionChanged() slot.
    registry->m_loading = true;
    // The saved document; a damaged one stays saved until a fetched one replaces it.
    if (const std::optional<QString> saved = Preferences::text(kRegistryKey))
        registry->apply(*saved);
    registry->m_loading = false;
    registry->m_loaded = true;
    emit registry->loadFinished();
    // Neither refresh is awaited: the caller goes on with the saved or built-in apps, without
    // waiting for the network.
    refreshVelkRegistry();
    refreshVelkContent();
}

QCoro::Task<bool> refreshVelkRegistry(bool force)
{
    VelkRegistry *registry = VelkRegistry::instance();
    // A failure is remembered too; only a forced call or a reset() leads to another fetch.
    if (!force && registry->m_lastResult)
        co_return *registry->m_lastResult;
    if (!force && registry->m_fetches > 0) {
        // When forced fetches overlap, the first to finish answers those waiting here.
        const bool accepted = co_await qCoro(registry, &VelkRegistry::fetchFinished);
        co_return accepted;
    }
    const quint64 generation = registry->m_generation;
    ++registry->m_fetches;
    const bool accepted = co_await registry->fetch(generation);
    if (generation != registry->m_generation)
        co_return false;
    --registry->m_fetches;
    registry->m_lastResult = accepted;
    emit registry->fetchFinished(accepted);
    co_return accepted;
}

int velkRegistryVersion() { return VelkRegistry::instance()->version(); }

QList<VelkApp> velkApps() { return VelkRegistry::instance()->apps(); }

void setVelkApps(const QList<VelkApp> &apps) { VelkRegistry::instance()->setApps(apps); }

// Gives a copy, which stays valid when a later document replaces the list.
std::optional<VelkApp> velkAppById(const QString &id)
{
    for (const VelkApp &app : VelkRegistry::instance()->apps())
        if (app.id == id)
            return app;
    return std::nullopt;
}
