#include "velk_countdown.h"

#include "link/velk_places.h"

using namespace std::chrono_literals;

VelkCountdown::VelkCountdown(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(30s);
    connect(&m_timer, &QTimer::timeout, this, &VelkCountdown::changed);
}

void VelkCountdown::setUntil(const QString &until)
{
    if (until == m_until)
        return;
    m_until = until;
    emit changed();
}

void VelkCountdown::setAfter(const QString &after)
{
    if (after == m_after)
        return;
    m_after = after;
    emit changed();
}

void VelkCountdown::setRunning(bool running)
{
    if (running == m_timer.isActive())
        return;
    if (running) {
        m_timer.start();
        emit changed(); // the time moved on while it was hidden
    } else {
        m_timer.stop();
    }
    emit runningChanged();
}

QString VelkCountdown::text() const { return textAt(m_until, m_after, VelkPlaces::now()); }

QString VelkCountdown::textAt(const QString &until, const QString &after, const QDateTime &now)
{
    QDateTime target = QDateTime::fromString(until + QStringLiteral(":00+05:30"), Qt::ISODate);
    if (!target.isValid())
        target = QDateTime::fromString(until, Qt::ISODate);
    if (!target.isValid())
        return after;
    const qint64 seconds = now.secsTo(target);
    if (seconds < 0)
        return after;
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds % 86400 / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    return (days > 0 ? QStringLiteral("%1d ").arg(days) : QString()) + QStringLiteral("%1h %2m").arg(hours).arg(minutes);
}
