#include "shop_app.h"

#include "api/api.h"
#include "data/cart.h"
#include "data/session.h"
#include "i18n/catalogue_translator.h"
#include "i18n/i18n.h"
#include "link/velk_hookup.h"
#include "link/velk_update.h"
#include "platform/extra_ca.h"
#include "platform/accessible_items.h"
#include "screens/shop_screen.h"
#include "startup_probe.h"
#include "theme/hud_style.h"
#include "widgets/first_frame.h"
#include "widgets/net_image_factory.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickView>
#include <QResource>
#include <QUrl>
#include <cstdio>

using namespace std::chrono_literals;

LaunchOptions LaunchOptions::parse(const QStringList &args)
{
    LaunchOptions options;
    options.baseUrl = QStringLiteral(TALVOR_BASE_URL);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Accepts "--name=value" and "--name value". The second form moves i on, so the value is
        // not read as an option in its turn: "--ca-cert" at 0 and "x.pem" at 1 give "x.pem" and
        // leave i at 1. A name that comes last without a value gives nothing and is ignored.
        auto valueOf = [&](const QString &name) -> std::optional<QString> {
            if (arg.startsWith(name + u'='))
                return arg.mid(name.size() + 1);
            if (arg == name && i + 1 < args.size())
                return args.at(++i);
            return std::nullopt;
        };
        if (auto url = valueOf(QStringLiteral("--base-url"))) {
            // A refused address does not stop the start: the address set so far stays in force.
            if (acceptsBaseUrl(*url))
                options.baseUrl = *url;
            else
                std::fprintf(stderr,
                             "Ignoring --base-url %s: only an https address, or http on this computer (127.0.0.1, "
                             "::1, localhost), may be used instead of %s\n",
                             qPrintable(*url), TALVOR_BASE_URL);
        } else if (auto file = valueOf(QStringLiteral("--screenshot")))
            options.screenshot = *file;
        else if (auto ca = valueOf(QStringLiteral("--ca-cert")))
            options.caCert = *ca;
        else if (arg == QLatin1String("--exit-when-ready"))
            options.exitWhenReady = true;
    }
    return options;
}

bool LaunchOptions::acceptsBaseUrl(const QString &text)
{
    // Strict mode rejects malformed text where the default mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    // Only a scheme, host, port and path may be given; sign-in data, a query or a fragment makes
    // the address unusable as a base.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    if (url.scheme() == u"https")
        return true;
    // The parsed host is compared whole, so "localhost.example" does not pass for "localhost".
    // QUrl gives an IPv6 host without its brackets, so [::1] matches too.
    const QString host = url.host();
    return url.scheme() == u"http" && (host == u"127.0.0.1" || host == u"::1" || host == u"localhost");
}

void prepareToolkit()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    QCoreApplication::setOrganizationName(QStringLiteral("TALVOR"));
    QCoreApplication::setApplicationName(QStringLiteral("Shop"));
    installHudStyle();
    // The system's fonts are listed before the icon font is added: an installed copy of the same
    // family would win otherwise, and that may be a compressed file that is slow to open. Both before
    // the window's first frame, which then takes in the change; after it, every text of the first
    // screen would be laid out twice.
    QFontDatabase::families();
    // Read in place from the library (stored uncompressed): no copy of it is made.
    const QResource icons(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    QFontDatabase::addApplicationFontFromData(
        QByteArray::fromRawData(reinterpret_cast<const char *>(icons.data()), qsizetype(icons.size())));
    QFont::insertSubstitution(QStringLiteral("Noto Sans"), QStringLiteral("Noto Color Emoji"));
    QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCoreApplication::installTranslator(new CatalogueTranslator(QCoreApplication::instance()));
}

namespace {

QUrl rootUrl() { return QUrl(QStringLiteral("qrc:/Talvor/screens/ShopApp.qml")); }

} // namespace

ShopApp::ShopApp(QQuickView *view, LaunchOptions options)
    : QObject(view), m_view(view), m_options(std::move(options))
{
}

ShopApp::~ShopApp()
{
    // The objects are children of this one and are deleted after this body, so the shared pointers
    // are cleared while their targets still exist.
    Cart::setInstance(nullptr);
    Session::setInstance(nullptr);
    Api::setInstance(nullptr);
}

QCoro::Task<> ShopApp::run()
{
    QPointer<ShopApp> self(this);
    StartupProbe *probe = m_options.exitWhenReady ? new StartupProbe(m_view) : nullptr;
    if (probe)
        probe->mark("app_start");
    prepareToolkit();
    QQmlEngine *engine = m_view->engine();
    engine->addImportPath(QStringLiteral("qrc:/"));
    installNetImageFactory(engine);
    // Before the first wait: a screen reader may ask about the window from then on.
    prepareAccessibility(engine);
    initI18n();
    applyLanguage();
    connect(LanguageNotifier::instance(), &LanguageNotifier::changed, this, &ShopApp::applyLanguage);

    if (!m_options.caCert.isEmpty() && !trustExtraCa(m_options.caCert)) {
        std::fprintf(stderr, "No certificate in %s\n", qPrintable(m_options.caCert));
        QCoreApplication::exit(1);
        co_return;
    }
    m_client = new QNetworkAccessManager(this);
    m_api = new Api(m_client, m_options.baseUrl, this);
    Api::setInstance(m_api);
    m_session = new Session(m_api, this);
    Session::setInstance(m_session);
    m_cart = new Cart(this);
    Cart::setInstance(m_cart);

    // The saved store is known as soon as the restore starts; its home is on its way while the
    // tokens are read and the interface is built.
    QCoro::Task<> restore = m_session->init();
    if (m_session->hasStore())
        ShopScreenState::prefetch(*m_api, m_session->slug());
    co_await std::move(restore);
    if (!self)
        co_return;
    if (probe)
        probe->mark("restored");
    hookUpVelk(m_session);

    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    FirstFrame::hold(m_view);
    m_view->setSource(rootUrl());
    if (m_view->status() == QQuickView::Error) {
        for (const QQmlError &error : m_view->errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        QCoreApplication::exit(1);
        co_return;
    }
    if (probe) {
        probe->mark("root_built");
        probe->rootShown();
    }
    co_await FirstFrame::drawn();
    if (!self)
        co_return;
    // Rendering the icon takes a millisecond the first frame does not need.
    showIdentity();
    if (!m_options.screenshot.isEmpty())
        co_await saveScreenshot();
}

void ShopApp::showIdentity()
{
    m_view->setIcon(QIcon(QStringLiteral(":/Talvor/assets/talvor-shop.svg")));
}

void ShopApp::applyLanguage()
{
    m_view->setTitle(t(QStringLiteral("TALVOR Shop")));
    // retranslate() makes the engine evaluate bindings that use translated strings again.
    if (m_view->engine())
        m_view->engine()->retranslate();
}

QCoro::Task<> ShopApp::saveScreenshot()
{
    // Settled: the root's first frame is out and the start-up requests have been answered for a moment;
    // never more than 3 s.
    QPointer<ShopApp> self(this);
    QElapsedTimer clock;
    clock.start();
    // Measures how long no request has been pending. If the last answer arrives at 400 ms, the
    // loop ends at about 700 ms; requests that never rest hold it until the 3000 ms limit.
    QElapsedTimer quiet;
    quiet.start();
    while (clock.elapsed() < 3000) {
        co_await QCoro::sleepFor(50ms);
        if (!self)
            co_return;
        if (m_api->pending() > 0)
            quiet.restart();
        else if (quiet.elapsed() >= 300)
            break;
    }
    // A still scene draws nothing, so a frame is asked for. The wait for it ends after 1 s at the
    // latest, and the picture is then taken anyway.
    m_view->update();
    co_await qCoro(m_view, &QQuickWindow::frameSwapped, 1s);
    if (!self)
        co_return;
    const QImage image = m_view->grabWindow();
    // The format is named, so the file is a PNG whatever its extension.
    if (image.isNull() || !image.save(m_options.screenshot, "PNG")) {
        std::fprintf(stderr, "Could not write the screenshot to %s\n", qPrintable(m_options.screenshot));
        QCoreApplication::exit(1);
        co_return;
    }
    QCoreApplication::exit(0);
}

QCoro::Task<> ShopApp::exitRequested()
{
    // A downloaded update starts installing before the window closes.
    co_await velkExitRequested();
}
