/*
 * Passes the update script to the Windows helper, or elsewhere runs it in a detached shell whose
 * standard streams go to the null device, so it holds on to none of the app's own.
 */
#include "script_launch.h"

#include <QDir>
#include <QProcess>

#ifdef Q_OS_WIN
#include "platform/win/script_launch_win.h"
#endif

bool startApplyScript(const QString &script)
{
#ifdef Q_OS_WIN
    const QString path = QDir::toNativeSeparators(script);
    return winStartPowerShellScript(reinterpret_cast<const wchar_t *>(path.utf16()));
#else
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({script});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
#endif
}
