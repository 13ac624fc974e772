#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

#include "app_export.h"
#include "velk_update.h"
#include "widgets/screen_state.h"

// The family apps page: the connect card, this app's update and the other apps by section.
// Texts are kept in English and read through rt(), so `changed` also follows a language switch.
class TALVOR_APP_API VelkAppsPageState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed)
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(QVariantMap selfRow READ selfRow NOTIFY changed)
    Q_PROPERTY(QVariantList otherRows READ otherRows NOTIFY changed)
    Q_PROPERTY(bool allUpToDate READ allUpToDate NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

public:
    explicit VelkAppsPageState(QObject *parent = nullptr);

    bool loaded() const { return m_installed.has_value(); }
    QVariantMap texts() const;
    // "Label: value" for each profile value to share, in label order.
    QStringList chips() const;
    bool connecting() const { return m_connecting; }
    bool canConnect() const { return !m_connecting && !chips().isEmpty(); }
    bool checking() const { return m_checking; }
    // emoji, title, hasUpdate, subtitle
    QVariantMap selfRow() const;
    QVariantList otherRows() const;
    bool allUpToDate() const;
    // Each: emoji, title, about, count, apps (id, emoji, name, about).
    QVariantList sections() const;

    // The page opened: the installed apps and the profile, then the update check.
    Q_INVOKABLE void load();
    Q_INVOKABLE void checkUpdates();
    Q_INVOKABLE void connectApps();
    // "Update" on this app's row.
    Q_INVOKABLE void updateSelf(QQuickItem *place);
    Q_INVOKABLE void openApp(const QString &id);

private:
    QCoro::Task<> doLoad();
    QCoro::Task<> doCheckUpdates();
    QCoro::Task<> doConnect(QMap<QString, QString> profile);
    QCoro::Task<> doOpen(VelkApp app);
    void applicationStateChanged(Qt::ApplicationState state);
    QVariantMap updateRow(const QString &emoji, const QString &title, const std::optional<VelkUpdate> &update) const;

    std::optional<QSet<QString>> m_installed;
    QMap<QString, QString> m_profile;
    bool m_connecting = false;
    std::optional<VelkUpdate> m_selfUpdate;
    QList<VelkUpdate> m_others;
    bool m_checking = false;
    bool m_away = false;
};

// The app-bar button to the apps page: its badge counts updates on offer, and once it has been
// drawn it starts the run's quiet update check.
class VelkAppsButtonState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *place READ place WRITE setPlace NOTIFY placeChanged)
    Q_PROPERTY(int badge READ badge NOTIFY changed)
    Q_PROPERTY(QString tip READ tip NOTIFY changed)

public:
    explicit VelkAppsButtonState(QObject *parent = nullptr);

    QQuickItem *place() const { return m_place; }
    void setPlace(QQuickItem *place);
    int badge() const;
    QString tip() const;

    // Waits for the button's first frame, then checks for updates if it is still shown.
    Q_INVOKABLE void start();

signals:
    void placeChanged();

private:
    void whenDrawn();
    QPointer<QQuickItem> m_place;
    bool m_started = false;
};
