#pragma once

#include <QByteArray>
#include <QString>

// What a downloaded update archive must pass before anything unpacks it.
struct VelkArchiveCheck
{
    bool ok = false;
    QString problem; // why not, in English, for the update log
};

// SHA-256 of the file, or empty when it cannot be read. Reads the whole file: run it off the UI thread.
QByteArray velkFileDigest(const QString &path);

// The archive has `sha256` as its digest and is a ZIP whose every entry stays inside the folder it is
// unpacked into (no absolute path, drive letter, backslash, ".." part or link).
// Reads the whole file: run it off the UI thread.
VelkArchiveCheck velkCheckArchive(const QString &path, const QByteArray &sha256);

// The entry names of a ZIP's central directory; false when it is no readable ZIP.
bool velkZipEntries(const QByteArray &zip, QList<QByteArray> *names, QList<bool> *links);

// Whether one entry name unpacks inside the target folder.
bool velkZipEntrySafe(const QByteArray &name);
