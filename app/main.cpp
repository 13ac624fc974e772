/*
 * Lets a C host run the app: one entry point builds it on the host's view and returns a status,
 * the other calls the host back when the app asks to exit. They share a weak pointer, so the app
 * has to be started before the exit request means anything.
 */
#include "app_entry.h"
#include "shop_app.h"

#include <QCoroTask>
#include <QPointer>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TalvorHudPlugin)

namespace {

QPointer<ShopApp> s_app;

int start(QQuickView *view, QStringList args)
{
    prepareToolkit();
    s_app = new ShopApp(view, LaunchOptions::parse(args));
    s_app->run();
    return 0;
}

QCoro::Task<> answerExit(QPointer<ShopApp> app, void (*answer)(void *), void *context)
{
    // With no app started, or one already destroyed, the callback runs at once.
    if (app)
        co_await app->exitRequested();
    answer(context);
}

} // namespace

extern "C" int talvorAppStart(QQuickView *view, int argc, const char *const *argv)
{
    if (!view)
        return 1;
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromUtf8(argv[i]));
    return start(view, args);
}

extern "C" void talvorAppExitRequest(void (*answer)(void *), void *context)
{
    answerExit(s_app, answer, context);
}
