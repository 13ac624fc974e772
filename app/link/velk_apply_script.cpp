/*
 * Builds, as text, the two scripts that replace an installation after the app has ended; nothing
 * is run or written here. Both take the same path: wait for the process, clear the work folder,
 * unpack, refuse links, copy the first top folder over the destination, then delete the leftovers.
 * Paths enter as quoted literals assigned to variables at the top, and later lines use just the
 * variables. A failed step skips the remaining install steps and is logged, but the restart still
 * follows.
 */
#include "velk_apply_script.h"

#include <QStringList>

// Doubling is how PowerShell escapes a quote inside single quotes: it's becomes 'it''s'. Nothing
// else needs escaping, since $ and the backtick are plain characters there.
QString velkPowerShellQuote(const QString &value)
{
    QString out(u'\'');
    for (const QChar c : value) {
        out += c;
        if (c == u'\'' || c == QChar(0x2018) || c == QChar(0x2019) || c == QChar(0x201A) || c == QChar(0x201B))
            out += c;
    }
    return out + u'\'';
}

// A POSIX single-quoted string can't contain its own quote, so each one closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
QString velkShellQuote(const QString &value)
{
    QString out = value;
    out.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + out + u'\'';
}

QString velkApplyScript(const QString &dest, const QString &exe, qint64 pid, bool restart, const QString &work,
                        const QString &zip)
{
    // The four paths go into one arg() call, which replaces all markers in a single pass; with
    // chained calls, a path containing %1 would itself be filled in. Robocopy reports success with
    // exit codes below 8, and a native program's exit code raises no exception, hence the explicit
    // test and throw.
    QStringList lines{
        QStringLiteral("$zip = %1; $work = %2; $dest = %3; $exe = %4")
            .arg(velkPowerShellQuote(zip), velkPowerShellQuote(work), velkPowerShellQuote(dest),
                 velkPowerShellQuote(exe)),
        QStringLiteral("Wait-Process -Id %1 -Timeout 120 -ErrorAction SilentlyContinue").arg(pid),
        QStringLiteral("Start-Sleep -Milliseconds 700"),
        QStringLiteral("try {"),
        QStringLiteral("  if (Test-Path -LiteralPath $work) { Remove-Item -LiteralPath $work -Recurse -Force }"),
        QStringLiteral("  Expand-Archive -LiteralPath $zip -DestinationPath $work -Force -ErrorAction Stop"),
        // Expand-Archive makes no links; should one ever appear, robocopy must not copy it.
        QStringLiteral("  if (Get-ChildItem -LiteralPath $work -Recurse -Force -Attributes ReparsePoint) { throw 'the archive holds a link' }"),
        QStringLiteral("  $src = Get-ChildItem -LiteralPath $work -Directory | Select-Object -First 1"),
        QStringLiteral("  if (-not $src) { throw 'empty update' }"),
        QStringLiteral("  robocopy $src.FullName $dest /E /R:5 /W:1 /NFL /NDL /NJH /NJS /NP | Out-Null"),
        QStringLiteral("  if ($LASTEXITCODE -ge 8) { throw \"copy failed (robocopy $LASTEXITCODE)\" }"),
        QStringLiteral("  Remove-Item -LiteralPath $work -Recurse -Force; Remove-Item -LiteralPath $zip -Force"),
        QStringLiteral("} catch { Add-Content -LiteralPath ($zip + '.log') -Value \"$(Get-Date) $_\" }"),
    };
    // Placed after the catch block, so the app comes back even when the update failed.
    if (restart)
        lines << QStringLiteral("Start-Process -FilePath $exe");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString velkApplyShellScript(const QString &dest, const QString &exe, qint64 pid, bool restart, const QString &work,
                             const QString &zip)
{
    // The wait is 600 rounds of 0.2 s, which makes 120 s. The install steps sit in a function so
    // that `return 1` leaves just the installation and the script can still go on to the restart.
    // Entry names are tested before unpacking, because a name such as ../x could otherwise be
    // written outside the work folder. Copying "$src/." takes the folder's contents, hidden files
    // included, rather than the folder itself.
    QStringList lines{
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("zip=%1; work=%2; dest=%3; exe=%4")
            .arg(velkShellQuote(zip), velkShellQuote(work), velkShellQuote(dest), velkShellQuote(exe)),
        // At most 120 s for the app to end, then a moment for its files to be let go.
        QStringLiteral("n=0"),
        QStringLiteral("while kill -0 %1 2>/dev/null && [ \"$n\" -lt 600 ]; do sleep 0.2; n=$((n + 1)); done").arg(pid),
        QStringLiteral("sleep 0.7"),
        QStringLiteral("fail() { printf '%s %s\\n' \"$(date)\" \"$*\" >> \"$zip.log\"; }"),
        QStringLiteral("install_update() {"),
        QStringLiteral("  if [ -e \"$work\" ]; then rm -rf \"$work\" || { fail \"could not remove $work\"; return 1; }; fi"),
        QStringLiteral("  if ! names=$(unzip -Z1 \"$zip\" 2>&1); then fail \"unreadable archive: $names\"; return 1; fi"),
        QStringLiteral("  if printf '%s\\n' \"$names\" | grep -Eq '^/|^[A-Za-z]:|\\\\|(^|/)\\.\\.(/|$)'; then"),
        QStringLiteral("    fail \"an entry of the archive would land outside $work\"; return 1"),
        QStringLiteral("  fi"),
        QStringLiteral("  if ! out=$(unzip -q -o \"$zip\" -d \"$work\" 2>&1); then fail \"unzip failed: $out\"; return 1; fi"),
        // unzip makes links of entries whose attributes say so, whatever host made them: whatever the
        // app's check let through, nothing but files and folders reaches the installation.
        QStringLiteral("  if [ -n \"$(find \"$work\" ! -type f ! -type d | head -n 1)\" ]; then"),
        QStringLiteral("    rm -rf \"$work\"; fail \"the archive holds an entry that is neither a file nor a folder\"; return 1"),
        QStringLiteral("  fi"),
        QStringLiteral("  src=$(find \"$work\" -mindepth 1 -maxdepth 1 -type d | head -n 1)"),
        QStringLiteral("  if [ -z \"$src\" ]; then fail \"empty update\"; return 1; fi"),
        QStringLiteral("  if ! out=$(cp -Rf \"$src/.\" \"$dest/\" 2>&1); then fail \"copy failed: $out\"; return 1; fi"),
        QStringLiteral("  rm -rf \"$work\"; rm -f \"$zip\""),
        QStringLiteral("}"),
        QStringLiteral("install_update"),
    };
    // exec puts the app in the shell's place, so no shell stays behind waiting for it.
    if (restart)
        lines << QStringLiteral("exec \"$exe\" </dev/null >/dev/null 2>&1");
    return lines.join(u'\n') + u'\n';
}
