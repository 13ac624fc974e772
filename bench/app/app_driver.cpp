/*
 * Loads the app's library into this process, starts it in a host window and looks into its item
 * tree. start() has to succeed first, since it fills the root and stack that the lookups and
 * settled() work on. Waiting goes through waitUntil(), which keeps the event loop turning, so the
 * app's own handlers run during a wait.
 */
#include "app_driver.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLibrary>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    QTimer tick; // keeps the loop waking while nothing else arrives
    tick.start(5);
    // The condition is tested before the clock, so one that comes true during the last batch of
    // events still counts, even past the timeout.
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // processEvents() never runs deferred deletes posted at its own level; without this every
        // delegate a grid lets go of would stay in memory.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool hasDelegates(QQuickItem *view)
{
    if (!view)
        return false;
    const auto content = view->property("contentItem").value<QQuickItem *>();
    if (!content)
        return false;
    for (QQuickItem *child : content->childItems())
        if (child->property("modelData").isValid() && child->isVisible())
            return true;
    return false;
}

int fail(const char *what)
{
    // Not applicationName(): the app renames the process's application once started.
    const QString program = QFileInfo(QCoreApplication::arguments().value(0)).fileName();
    std::fprintf(stderr, "%s: %s\n", qPrintable(program), what);
    // The value doubles as the exit code, so a caller can write return fail(...).
    return 1;
}

QJsonObject getJson(QNetworkAccessManager &client, const QUrl &url)
{
    std::unique_ptr<QNetworkReply> reply(client.get(QNetworkRequest(url)));
    // The result is not checked: after a timeout the body is empty or cut short, fails to parse
    // and gives an empty object.
    waitUntil([&] { return reply->isFinished(); }, 10000);
    return QJsonDocument::fromJson(reply->readAll()).object();
}

bool AppRun::start(const QString &base)
{
    // Going out of scope does not unload a QLibrary, so the app's code stays mapped after start()
    // returns.
    QLibrary library(QStringLiteral(APP_LIBRARY_PATH));
    if (!library.load())
        return false;
    const auto entry = reinterpret_cast<TalvorAppStart>(library.resolve("talvorAppStart"));
    if (!entry || !window.create(QStringLiteral("TALVOR Shop"), QPoint(10, 10), QSize(1280, 720)))
        return false;
    // Needs a name of its own: args points into these bytes while entry() runs.
    const QByteArray baseArg = base.toUtf8();
    const char *args[] = {"--base-url", baseArg.constData()};
    if (entry(&window, 2, args) != 0 || !waitUntil([this] { return window.rootObject() != nullptr; }))
        return false;
    root = window.contentItem();
    stack = findItem(root, QStringLiteral("screen-stack"));
    return stack != nullptr;
}

// Reads stack without a null check, so call it only after start() has returned true.
bool AppRun::settled() const { return !stack->property("busy").toBool(); }

QQuickItem *AppRun::find(const QString &name) const { return findItem(root, name); }

QQuickItem *AppRun::findOn(const QString &screen, const QString &name) const
{
    QQuickItem *on = findItem(root, screen);
    return on ? findItem(on, name) : nullptr;
}
