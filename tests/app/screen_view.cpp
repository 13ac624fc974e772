/*
 * Drives QML screens in a real window, with the session's requests answered by a scripted server.
 * The constructor opens a store, signIn() optionally logs in, and show() builds the window that
 * the lookup, navigation and key helpers need. Navigation from the screens arrives through
 * Navigator and ends up on the same stack that open() pushes to.
 */
#include "screen_view.h"

#include "await_task.h"
#include "i18n/i18n.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

namespace {

// %1 is replaced by QML source, so a URL passed to show() must bring its own quotes. The depth
// check keeps the first page from being popped.
const char *kHost = R"(
import QtQuick
import QtQuick.Controls
import Talvor

StackView {
    id: stack
    objectName: "screen-stack"
    initialItem: %1
    function open(screen, properties) {
        stack.push("qrc:/Talvor/screens/" + screen + ".qml", properties)
    }
    Connections {
        target: Navigator
        function onPushRequested(screen, properties) {
            stack.open(screen, properties)
        }
        function onPopRequested() {
            if (stack.depth > 1)
                stack.pop()
        }
    }
}
)";

} // namespace

ScreenView::ScreenView()
{
    awaitTask(session.openStore(QJsonObject{{"slug", "veg"}, {"name", "Veg Basket"}}));
}

void ScreenView::signIn(const QJsonObject &me)
{
    // Must be scripted before the call, or the login would get the default 404.
    server.on("POST", "/api/v1/shop/login", 200, QJsonObject{{"token", "tok"}, {"me", me}});
    QCOMPARE(awaitTask(session.signIn("asha", "pw")), std::nullopt);
    // Drops the login traffic, so a test sees only what its screen sends.
    server.requests.clear();
}

void ScreenView::show(const char *initialItem)
{
    QFile host(dir.filePath("Host.qml"));
    QVERIFY(host.open(QIODevice::WriteOnly));
    host.write(QString::fromLatin1(kHost).arg(QLatin1String(initialItem)).toUtf8());
    host.close();
    view = std::make_unique<QQuickView>();
    // As the app's root does: a language switch re-reads every fixed text.
    QObject::connect(LanguageNotifier::instance(), &LanguageNotifier::changed, view.get(),
                     [this] { view->engine()->retranslate(); });
    // Has to come before setSource(), which resolves the host's imports.
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(1280, 720);
    view->setSource(QUrl::fromLocalFile(host.fileName()));
    view->show();
    view->requestActivate();
    // Key events reach the focused item only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
}

QQuickItem *ScreenView::find(const QString &name) const { return findItem(view->contentItem(), name); }

QQuickItem *ScreenView::on(const QString &screen, const QString &name) const
{
    // Pages lower in the stack may hold items of the same name, so the search stays inside one
    // screen.
    QQuickItem *page = find(screen);
    return page ? findItem(page, name) : nullptr;
}

void ScreenView::open(const QString &screen, const QVariantMap &properties)
{
    QMetaObject::invokeMethod(view->rootObject(), "open", Q_ARG(QVariant, screen), Q_ARG(QVariant, properties));
    stackSettled();
}

// The stack is busy while a transition runs.
void ScreenView::stackSettled() { QTRY_VERIFY(!view->rootObject()->property("busy").toBool()); }

void ScreenView::settle(int quietMs)
{
    // Waits for open requests first, then lets the event loop run quietMs longer for whatever the
    // replies set off.
    QTRY_COMPARE_WITH_TIMEOUT(api.pending(), 0, 5000);
    QTest::qWait(quietMs);
}

void ScreenView::key(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(view.get(), Qt::Key(key), modifiers);
}
