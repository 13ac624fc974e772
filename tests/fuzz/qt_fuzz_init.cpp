// An application object as the app has one, so settings and folders resolve the same way; the
// folders come from the test environment (XDG_*), never the user's own.
#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("TALVOR"));
    QCoreApplication::setApplicationName(QStringLiteral("Shop"));
    static QCoreApplication app(*argc, *argv);
    return 0;
}
