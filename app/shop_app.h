#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include "app_export.h"

class Api;
class Cart;
class QNetworkAccessManager;
class QQuickView;
class Session;

// What the command line can change.
struct TALVOR_APP_API LaunchOptions
{
    QString baseUrl;    // TALVOR_BASE_URL, or --base-url URL where acceptsBaseUrl allows it
    QString screenshot; // --screenshot FILE
    QString caCert;     // --ca-cert FILE: an extra certificate authority (development and test servers)
    bool exitWhenReady = false; // --exit-when-ready: start-up figures on stdout, then exit

    static LaunchOptions parse(const QStringList &args);
    // Whether a server given at run time may take the built-in one's place (and receive its sign-ins):
    // https to any host, plain http only to this computer (a local test server).
    static bool acceptsBaseUrl(const QString &url);
};

// The running app: the shared models, the start-up order and the exit request.
class ShopApp : public QObject
{
    Q_OBJECT

public:
    ShopApp(QQuickView *view, LaunchOptions options);
    ~ShopApp() override;

    // Start-up: translations, the client, the session restore, link wiring, then the root screen.
    QCoro::Task<> run();
    // Answers the window's close request; the exit may wait for work that must happen first.
    QCoro::Task<> exitRequested();

    Api *api() const { return m_api; }
    Session *session() const { return m_session; }

private:
    // The window's icon; its title follows the language.
    void showIdentity();
    void applyLanguage();
    QCoro::Task<> saveScreenshot();

    QQuickView *m_view;
    LaunchOptions m_options;
    QNetworkAccessManager *m_client = nullptr;
    Api *m_api = nullptr;
    Session *m_session = nullptr;
    Cart *m_cart = nullptr;
};

// Makes fonts, style, translator and organisation ready before any QML loads.
TALVOR_APP_API void prepareToolkit();
