#include "velk_countdown.h"

#include "data/money.h"
#include "link/velk_places.h"

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kRedraw = 30s;

} // namespace

VelkCountdown::VelkCountdown(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire a little early, and the "after" text would then wait another round.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        scheduleRedraw();
        emit changed();
    });
}

void VelkCountdown::setUntil(const QString &until)
{
    if (until == m_until)
        return;
    m_until = until;
    if (m_running)
        scheduleRedraw();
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
    if (running == m_running)
        return;
    m_running = running;
    if (running) {
        scheduleRedraw();
        emit changed(); // the time moved on while it was hidden
    } else {
        m_timer.stop();
    }
    emit runningChanged();
}

void VelkCountdown::scheduleRedraw()
{
    // The next round, or the moment the target passes when that comes first.
    std::chrono::milliseconds next = kRedraw;
    if (const std::optional<QDateTime> target = parseIst(m_until)) {
        const qint64 left = VelkPlaces::now().msecsTo(*target);
        if (left >= 0 && left < kRedraw.count())
            next = std::chrono::milliseconds(left + 1);
    }
    m_timer.start(next);
}

QString VelkCountdown::text() const { return textAt(m_until, m_after, VelkPlaces::now()); }

QString VelkCountdown::textAt(const QString &until, const QString &after, const QDateTime &now)
{
    const std::optional<QDateTime> target = parseIst(until);
    if (!target)
        return after;
    // In milliseconds: seconds round towards zero, so the second after the target would still show 0h 0m.
    const qint64 left = now.msecsTo(*target);
    if (left < 0)
        return after;
    const qint64 seconds = left / 1000;
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds % 86400 / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    return (days > 0 ? QStringLiteral("%1d ").arg(days) : QString()) + QStringLiteral("%1h %2m").arg(hours).arg(minutes);
}
