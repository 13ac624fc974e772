#include "app_parts.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

#ifdef Q_OS_WIN
#include "platform/win/module_folder_win.h"
#else
#include <dlfcn.h>
#endif

namespace {

// The folder of the library this code is in (the host loads it by its full path, tests through
// their run path); empty when the system does not tell, or tells it relative to a current folder.
QString ownFolder()
{
#ifdef Q_OS_WIN
    const std::wstring folder = moduleFolderOf(reinterpret_cast<const void *>(&ownFolder));
    return QDir::fromNativeSeparators(QString::fromStdWString(folder));
#else
    Dl_info info;
    if (!dladdr(reinterpret_cast<const void *>(&ownFolder), &info) || !info.dli_fname)
        return {};
    const QFileInfo file(QFile::decodeName(info.dli_fname));
    return file.isAbsolute() ? file.absolutePath() : QString();
#endif
}

struct Folder
{
    QMutex mutex;
    QString chosen; // by a test
};

Folder &folder()
{
    static Folder f;
    return f;
}

QString partFolder()
{
    Folder &f = folder();
    const QMutexLocker lock(&f.mutex);
    if (!f.chosen.isEmpty())
        return f.chosen;
    static const QString own = ownFolder();
    return own;
}

} // namespace

void setAppPartFolder(const QString &chosen)
{
    Folder &f = folder();
    const QMutexLocker lock(&f.mutex);
    f.chosen = chosen;
}

QFunctionPointer appPartEntry(const QString &name, const char *symbol, QString *why)
{
    const QString where = partFolder();
    if (where.isEmpty()) {
        if (why)
            *why = QStringLiteral("the app library's folder is unknown");
        return nullptr;
    }
#ifdef Q_OS_WIN
    const QString file = QStringLiteral("app-") + name + QStringLiteral(".dll");
#else
    const QString file = QStringLiteral("app-") + name + QStringLiteral(".so");
#endif
    // Never unloaded: what a part made may outlive any one caller.
    QLibrary library(QDir(where).filePath(file));
    const QFunctionPointer entry = library.load() ? library.resolve(symbol) : nullptr;
    if (!entry && why)
        *why = library.errorString();
    return entry;
}
