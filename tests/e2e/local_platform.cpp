/*
 * Runs the platform server as a child process for a test and resolves entry points from the app
 * library. start() polls the child's standard output until enough lines have come, the child ends
 * or a deadline passes, then keeps the last line it reads as the address. stop() asks the child to
 * end first and kills it only after ten seconds.
 */
#include "local_platform.h"

#include <QDeadlineTimer>
#include <QLibrary>
#include <QTest>

QString LocalPlatform::start(const QString &dataDir, const QStringList &options, int lines)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    m_process.start(QStringLiteral(PLATFORM_PATH),
                    QStringList{"--port", "0", "--data", dataDir, "--fast-hash", "--quiet"} + options);
    if (!m_process.waitForStarted(10000)) {
        qWarning() << "talvor-platform did not start:" << m_process.errorString();
        return {};
    }
    // Seeding comes before the addresses, and it is slow under the sanitizers.
    const QDeadlineTimer deadline(60000);
    // peek() leaves the lines buffered for readLine() below, and qWait() runs the event loop so
    // more output can arrive.
    while (QByteArray(m_process.peek(4096)).count('\n') < lines && m_process.state() == QProcess::Running
           && !deadline.hasExpired())
        QTest::qWait(20);
    QString base;
    for (int i = 0; i < lines && m_process.canReadLine(); ++i)
        base = QString::fromUtf8(m_process.readLine()).trimmed();
    if (!base.startsWith(QLatin1String("http"))) {
        qWarning() << "talvor-platform gave no address:" << base << m_process.readAllStandardError();
        return {};
    }
    return base;
}

void LocalPlatform::stop()
{
    if (m_process.state() != QProcess::Running)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

void *appEntry(const char *name)
{
    QLibrary library(QStringLiteral(APP_LIBRARY_PATH));
    if (!library.load()) {
        qWarning() << library.errorString();
        return nullptr;
    }
    // The QLibrary destructor does not unload, so the returned pointer outlives this local object.
    return reinterpret_cast<void *>(library.resolve(name));
}

TalvorAppStart loadAppStart() { return reinterpret_cast<TalvorAppStart>(appEntry("talvorAppStart")); }
