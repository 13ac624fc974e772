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

// One line on stderr, where the starter sees it.
void printError(const QString &text)
{
#ifdef Q_OS_WIN
    winhost::writeError(reinterpret_cast<const wchar_t *>(text.utf16()));
#else
    std::fprintf(stderr, "%s\n", qPrintable(text));
#endif
}

#ifdef Q_OS_WIN
// Whether stderr reaches anyone: a console, or a stream the starter redirected.
bool s_heard = true;

// Qt writes to stderr only when it sees a console window; a redirected stream counts here too.
void messageToStderr(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    printError(qFormatLogMessage(type, context, message));
}
#endif

QString appLibraryPath()
{
#ifdef Q_OS_WIN
    const char *file = "app.dll";
#else
    const char *file = "app.so";
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/") + QLatin1String(file));
}

int failView(const QString &detail = {})
{
    QString text = QStringLiteral("Failed to create view controller.");
    if (!detail.isEmpty())
        text.prepend(detail + u'\n');
    printError(text);
#ifdef Q_OS_WIN
    // Started by double-click there is no console: say it where it is seen.
    if (!s_heard)
        winhost::showError(reinterpret_cast<const wchar_t *>(text.utf16()));
#endif
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    // Before anything is loaded by name: no library from the current folder or PATH.
    winhost::restrictLibrarySearch();
    s_heard = winhost::attachConsole();
    if (s_heard)
        qInstallMessageHandler(messageToStderr);
    winhost::ComApartment com;
#endif
    QGuiApplication application(argc, argv);

    HostWindow window;
    if (!window.create(QStringLiteral("TALVOR Shop"), QPoint(10, 10), QSize(1280, 720)))
        return failView(QStringLiteral("Could not create the window."));

    QLibrary appLibrary(appLibraryPath());
    if (!appLibrary.load())
        return failView(appLibrary.errorString());
    const auto start = reinterpret_cast<TalvorAppStart>(appLibrary.resolve("talvorAppStart"));
    const auto exitRequest = reinterpret_cast<TalvorAppExitRequest>(appLibrary.resolve("talvorAppExitRequest"));
    if (!start || !exitRequest)
        return failView(appLibrary.errorString());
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
