#pragma once

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QTimer>

#include "app_export.h"

// The time left to a placement's target, redrawn every 30 seconds while it is shown, and at the
// moment the target passes.
class TALVOR_APP_API VelkCountdown : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString until READ until WRITE setUntil NOTIFY changed)
    Q_PROPERTY(QString after READ after WRITE setAfter NOTIFY changed)
    // The view sets this from its visibility; the timer runs only while it is true.
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    explicit VelkCountdown(QObject *parent = nullptr);

    QString until() const { return m_until; }
    void setUntil(const QString &until);
    QString after() const { return m_after; }
    void setAfter(const QString &after);
    bool running() const { return m_running; }
    void setRunning(bool running);
    QString text() const;

    // "2d 5h 13m", "0h 45m" under a day, or `after` once the target has passed or cannot be read.
    // A target without a zone ("2026-01-26T18:30", with seconds, or a plain date) is India's time.
    static QString textAt(const QString &until, const QString &after, const QDateTime &now);

signals:
    void changed();
    void runningChanged();

private:
    void scheduleRedraw();

    QString m_until;
    QString m_after;
    bool m_running = false;
    QTimer m_timer;
};
