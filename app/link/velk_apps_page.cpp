/*
 * Holds the state behind the TALVOR apps page and the button that leads to it. Loading collects
 * the installed apps and the shared profile, then runs an update check; the results are stored in
 * members, changed() is emitted, and the getters build their rows from those members on each call.
 * The slow work is done in coroutines that can outlive the page, so they hold a QPointer to it and
 * test it after waiting, before touching members. Page and button meet in VelkUpdates: the page's
 * check sets the count that the button shows as its badge.
 */
#include "velk_apps_page.h"

#include "velk_hookup.h"
#include "velk_link.h"
#include "velk_link_text.h"
#include "velk_registry.h"
#include "widgets/notices.h"

#include <QGuiApplication>
#include <QQuickWindow>

namespace {

// Matched to the keys by position alone: chips() uses one index for both lists, so a key added
// there needs a label at the same place here.
const QStringList &profileLabels()
{
    // In the order of velkProfileKeys().
    static const QStringList labels{"Name", "Date of birth", "Mobile", "Business", "Vehicle no.",
                                    "Plot length (ft)", "Plot breadth (ft)", QString::fromUtf8("Bearing (°)"), "Facing"};
    return labels;
}

} // namespace

VelkAppsPageState::VelkAppsPageState(QObject *parent) : ScreenState(parent)
{
    connect(VelkRegistry::instance(), &VelkRegistry::versionChanged, this, &ScreenState::changed);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &VelkAppsPageState::applicationStateChanged);
}

QVariantMap VelkAppsPageState::texts() const
{
    return {
        {"title", rt(QStringLiteral("TALVOR apps"))},
        {"connectHeading", rt(QStringLiteral("Connect my TALVOR apps"))},
        {"connectText", rt(QStringLiteral("Shares these details with every TALVOR app on this device, so you enter them once."))},
        {"nothingToShare", rt(QStringLiteral("Nothing to share yet — fill in your details in this app first."))},
        {"connect", rt(QStringLiteral("Connect"))},
        {"updates", rt(QStringLiteral("Updates"))},
        {"checkAgain", rt(QStringLiteral("Check again"))},
        {"allUpToDate", rt(QStringLiteral("All your TALVOR apps are up to date."))},
        {"update", rt(QStringLiteral("Update"))},
    };
}

// Shows the filled-in details in key order, for example "Facing: East". Only the label is
// translated; the value is shown as stored.
QStringList VelkAppsPageState::chips() const
{
    QStringList chips;
    const QStringList &keys = velkProfileKeys();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString value = m_profile.value(keys.at(i));
        if (!value.isEmpty())
            chips.append(rt(profileLabels().at(i)) + QStringLiteral(": ") + value);
    }
    return chips;
}

QVariantMap VelkAppsPageState::updateRow(const QString &emoji, const QString &title,
                                         const std::optional<VelkUpdate> &update) const
{
    return {
        {"emoji", emoji},
        {"title", title},
        {"hasUpdate", update.has_value()},
        {"subtitle", update ? rt(QStringLiteral("Released")) + u' ' + velkBuildDate(update->build)
                            : rt(QStringLiteral("Up to date"))},
    };
}

QVariantMap VelkAppsPageState::selfRow() const
{
    const std::optional<VelkApp> self = velkAppById(QStringLiteral("shop"));
    return updateRow(self ? self->emoji : QString(), rt(QStringLiteral("This app")), m_selfUpdate);
}

// Entries marked `install` are left out, as they are from the badge count in doCheckUpdates(). The
// two tests must stay alike, or the badge and the list would disagree.
QVariantList VelkAppsPageState::otherRows() const
{
    QVariantList rows;
    for (const VelkUpdate &update : m_others)
        if (!update.install)
            rows.append(updateRow(update.app.emoji, update.app.name, update));
    return rows;
}

// False while a check runs, so the page doesn't claim everything is current before the answer is
// in.
bool VelkAppsPageState::allUpToDate() const { return !m_checking && !m_selfUpdate && otherRows().isEmpty(); }

QVariantList VelkAppsPageState::sections() const
{
    QList<VelkApp> others = velkApps();
    // This app has its own row, built by selfRow() from the same "shop" id, so it gets no tile
    // among the others.
    others.removeIf([](const VelkApp &app) { return app.id == u"shop"; });
    QVariantList out;
    for (const auto &[section, apps] : velkBySection(others)) {
        QVariantList tiles;
        for (const VelkApp &app : apps)
            tiles.append(QVariantMap{{"id", app.id}, {"emoji", app.emoji}, {"name", app.name}, {"about", velkAbout(app)}});
        out.append(QVariantMap{{"id", section.id},
                               {"emoji", section.emoji},
                               {"title", rt(section.title)},
                               {"about", rt(section.about)},
                               {"count", apps.size()},
                               {"apps", tiles}});
    }
    return out;
}

void VelkAppsPageState::load() { doLoad(); }

QCoro::Task<> VelkAppsPageState::doLoad()
{
    // The page may be destroyed during either wait. Results therefore stay in locals, and members
    // are written only once `self` is known to be alive.
    QPointer<VelkAppsPageState> self(this);
    const QSet<QString> installed = co_await installedVelkApps();
    const QMap<QString, QString> profile = co_await loadVelkProfile();
    if (!self)
        co_return;
    m_installed = installed;
    m_profile = profile;
    // This app's own values win over the file's, unless they are only white space.
    const QVariantMap own = velkProfileOf();
    for (auto it = own.begin(); it != own.end(); ++it)
        if (!it.value().toString().trimmed().isEmpty())
            m_profile.insert(it.key(), it.value().toString());
    // Shows the profile and installed apps at once, without waiting for the update check that
    // follows.
    emit changed();
    co_await doCheckUpdates();
}

void VelkAppsPageState::checkUpdates()
{
    if (!m_checking)
        doCheckUpdates();
}

QCoro::Task<> VelkAppsPageState::doCheckUpdates()
{
    QPointer<VelkAppsPageState> self(this);
    m_checking = true;
    emit changed();
    const std::optional<VelkUpdate> selfUpdate = co_await velkSelfUpdate(true);
    const QList<VelkUpdate> others = co_await velkOtherUpdates();
    const QSet<QString> installed = co_await installedVelkApps();
    if (!self)
        co_return;
    // With three other updates, one of them marked `install`, and an update for this app, the
    // badge shows 2 + 1 = 3.
    const auto offered = std::count_if(others.begin(), others.end(), [](const VelkUpdate &u) { return !u.install; });
    VelkUpdates::instance()->setCount(int(offered) + (selfUpdate ? 1 : 0));
    m_selfUpdate = selfUpdate;
    m_others = others;
    m_installed = installed;
    // Cleared together with storing the results, before the signal, so listeners see the finished
    // check and its rows in one step.
    m_checking = false;
    emit changed();
}

void VelkAppsPageState::connectApps()
{
    if (canConnect())
        doConnect(m_profile);
}

// Takes the profile by value: the copy lives in the coroutine's frame and stays unchanged if
// m_profile is replaced during the wait.
QCoro::Task<> VelkAppsPageState::doConnect(QMap<QString, QString> profile)
{
    QPointer<VelkAppsPageState> self(this);
    m_connecting = true;
    emit changed();
    const VelkProfileShare shared = co_await shareVelkProfile(profile);
    if (!self)
        co_return;
    m_connecting = false;
    emit changed();
    QString text;
    // Each outcome has its own message, because an unreadable shared file is left untouched while
    // a failed write means the details were not saved. A successful write with no other app
    // present is also told apart.
    switch (shared.outcome) {
    case VelkProfileShare::Written:
        text = shared.others < 1 ? rt(QStringLiteral("No other TALVOR app to connect yet."))
                                 : rt(QStringLiteral("Connected — your other TALVOR apps now have these details."));
        break;
    case VelkProfileShare::Unreadable:
        text = rt(QStringLiteral("Not connected — the details your TALVOR apps share could not be read, so they were left as they are."));
        break;
    case VelkProfileShare::NotWritten:
        text = rt(QStringLiteral("Not connected — the details could not be saved on this device."));
        break;
    }
    Notices::instance()->show(text);
}

void VelkAppsPageState::updateSelf(QQuickItem *place)
{
    if (m_selfUpdate && !VelkUpdates::instance()->downloading())
        runVelkUpdate(place, *m_selfUpdate);
}

void VelkAppsPageState::openApp(const QString &id)
{
    for (const VelkApp &app : velkApps())
        if (app.id == id) {
            // doOpen() takes its own copy of the app, so it doesn't depend on this list after the
            // loop has returned.
            doOpen(app);
            return;
        }
}

QCoro::Task<> VelkAppsPageState::doOpen(VelkApp app)
{
    if (!co_await openVelkApp(app))
        Notices::instance()->show(rt(QStringLiteral("Could not open it.")));
}

// Checks again when the user comes back, as apps may have been installed or updated meanwhile.
// m_away makes one departure count for at most one check: further Active states without leaving in
// between do nothing. Before the first load, or during a running check, a return starts nothing.
void VelkAppsPageState::applicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive) {
        m_away = true;
        return;
    }
    if (!m_away)
        return;
    m_away = false;
    if (loaded() && !m_checking)
        doCheckUpdates();
}

VelkAppsButtonState::VelkAppsButtonState(QObject *parent) : ScreenState(parent)
{
    connect(VelkUpdates::instance(), &VelkUpdates::countChanged, this, &ScreenState::changed);
}

void VelkAppsButtonState::setPlace(QQuickItem *place)
{
    if (m_place == place)
        return;
    m_place = place;
    emit placeChanged();
}

int VelkAppsButtonState::badge() const { return VelkUpdates::instance()->count(); }

QString VelkAppsButtonState::tip() const
{
    const QString apps = rt(QStringLiteral("TALVOR apps"));
    if (badge() == 0)
        return apps;
    return apps + QString::fromUtf8(" · ") + rt(QStringLiteral("Update available"));
}

// Does its work once. A call made before a place is set leaves m_started false, so start() can be
// called again after setPlace(). If the place is not in a window yet, the rest waits until it is
// put into one.
void VelkAppsButtonState::start()
{
    if (m_started || !m_place)
        return;
    m_started = true;
    if (m_place->window())
        whenDrawn();
    else
        connect(m_place, &QQuickItem::windowChanged, this, &VelkAppsButtonState::whenDrawn, Qt::SingleShotConnection);
}

// Puts off the update check until a frame has been shown, so it doesn't hold up the first drawing.
// The queued connection moves the call to this object's thread, and the single-shot flag stops it
// from repeating with every frame.
void VelkAppsButtonState::whenDrawn()
{
    if (!m_place || !m_place->window())
        return;
    // frameSwapped comes from the render thread.
    connect(
        m_place->window(), &QQuickWindow::frameSwapped, this,
        [this] {
            // Tested again because the call arrives later through the event queue, when the button
            // may be gone or hidden.
            if (m_place && m_place->isVisible())
                velkCheckForUpdates(m_place);
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    // Qt Quick draws on demand; without this request an idle window might not swap another frame,
    // and the check would not start.
    m_place->window()->update();
}
