#pragma once

#include <QString>

// The scripts that install a downloaded update once the app has ended: unpack the archive into
// `work`, copy its one top folder over `dest`, clean up, log failures to the archive's path + ".log",
// and start `exe` again when `restart` is set. The app writes the one for its platform and starts it
// detached; it waits for process `pid` to end first.

// PowerShell, lines joined and ended by CR LF (the caller writes it with a UTF-8 byte-order mark).
QString velkApplyScript(const QString &dest, const QString &exe, qint64 pid, bool restart, const QString &work,
                        const QString &zip);

// The POSIX shell counterpart for Linux, with LF line ends.
QString velkApplyShellScript(const QString &dest, const QString &exe, qint64 pid, bool restart, const QString &work,
                             const QString &zip);

// A PowerShell single-quoted string of `value`: every quote character PowerShell reads as a single
// quote (' and U+2018 to U+201B) is doubled.
QString velkPowerShellQuote(const QString &value);

// A POSIX shell single-quoted string of `value`.
QString velkShellQuote(const QString &value);
