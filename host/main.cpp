#include "app_entry.h"
#include "host_window.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <cstdio>

#ifdef Q_OS_WIN
#include "win/win_host.h"
#endif

namespace {

QString appLibraryPath()
{
#ifdef Q_OS_WIN
    const char *file = "app.dll";
#else
    const char *file = "app.so";
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/") + QLatin1String(file));
}

int failView()
{
    std::fputs("Failed to create view controller.\n", stderr);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    winhost::attachConsole();
    winhost::ComApartment com;
#endif
    QGuiApplication application(argc, argv);

    HostWindow window;
    if (!window.create(QStringLiteral("TALVOR Shop"), QPoint(10, 10), QSize(1280, 720)))
        return 1;

    QLibrary appLibrary(appLibraryPath());
    if (!appLibrary.load()) {
        std::fprintf(stderr, "%s\n", qPrintable(appLibrary.errorString()));
        return failView();
    }
    const auto start = reinterpret_cast<TalvorAppStart>(appLibrary.resolve("talvorAppStart"));
    const auto exitRequest = reinterpret_cast<TalvorAppExitRequest>(appLibrary.resolve("talvorAppExitRequest"));
    if (!start || !exitRequest)
        return failView();
    window.setExitRequest(exitRequest);

    // Arguments after the program name, in UTF-8 (Qt has already taken its own options out).
    QList<QByteArray> utf8;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        utf8.append(args.at(i).left(32767).toUtf8());
    QList<const char *> argPointers;
    for (const QByteArray &arg : utf8)
        argPointers.append(arg.constData());
    if (start(&window, int(argPointers.size()), argPointers.constData()) != 0)
        return failView();

    const int code = application.exec();
    return code;
}
