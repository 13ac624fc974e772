#pragma once

#include <QString>

#include "app_export.h"

// The scripts that install a downloaded update once the app has ended: unpack the archive into
// `work`, copy its one top folder over `dest`, clean up, log failures to the archive's path + ".log",
// and start `exe` again when `restart` is set. The app writes the one for its platform and starts it
// detached; it waits for process `pid` to end first.

// PowerShell, lines joined and ended by CR LF (the caller writes it with a UTF-8 byte-order mark).
TALVOR_APP_API QString velkApplyScript(const QString &dest, const QString &exe, qint64 pid, bool restart,
                                       const QString &work, const QString &zip);

// The POSIX shell counterpart for Linux, with LF line ends.
TALVOR_APP_API QString velkApplyShellScript(const QString &dest, const QString &exe, qint64 pid, bool restart,
                                            const QString &work, const QString &zip);

// A PowerShell single-quoted string of `value`: every quote character PowerShell reads as a single
// quote (' and U+2018 to U+201B) is doubled.
TALVOR_APP_API QString velkPowerShellQuote(const QString &value);

// A POSIX shell single-quoted string of `value`.
TALVOR_APP_API QString velkShellQuote(const QString &value);
