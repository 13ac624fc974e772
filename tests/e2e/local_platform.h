#pragma once

#include "app_entry.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// A talvor-platform of the test's own on free ports, over a data folder the test gives.
class LocalPlatform
{
public:
    LocalPlatform() = default;
    ~LocalPlatform() { stop(); }
    LocalPlatform(const LocalPlatform &) = delete;
    LocalPlatform &operator=(const LocalPlatform &) = delete;

    // Seeds and starts the server with the extra `options`. It prints one address a line once it
    // listens (plain first, then TLS); `base` is the last of the first `lines`. Empty on failure.
    QString start(const QString &dataDir, const QStringList &options = {}, int lines = 1);
    // SIGTERM, so the server stops cleanly; killed when it does not.
    void stop();

private:
    QProcess m_process;
};

// The app library's entry point, loaded the way the host loads it; null when it cannot be loaded.
TalvorAppStart loadAppStart();
// Any other entry point of the app library.
void *appEntry(const char *name);
