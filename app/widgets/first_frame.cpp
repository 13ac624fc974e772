#include "first_frame.h"

#include <QCoroSignal>
#include <QList>
#include <QObject>
#include <QQuickWindow>
#include <QTimer>
#include <atomic>
#include <chrono>

namespace {

constexpr std::chrono::milliseconds kLongest{1000};

class Gate : public QObject
{
    Q_OBJECT
public:
    bool held = false;
    // Render thread: a frame synchronised after hold() is one that shows the new screen.
    std::atomic<bool> synced{false};
    QList<QMetaObject::Connection> watches;

    void open()
    {
        if (!held)
            return;
        held = false;
        for (const QMetaObject::Connection &watch : std::as_const(watches))
            disconnect(watch);
        watches.clear();
        emit opened();
    }

signals:
    void opened();
};

Gate &gate()
{
    static Gate instance;
    return instance;
}

} // namespace

void FirstFrame::hold(QQuickWindow *window)
{
    Gate &g = gate();
    if (!window || g.held)
        return;
    g.held = true;
    g.synced = false;
    // Both on the render thread; a frame already under way when the screen was built does not count.
    // The gate opens on this thread. A window that goes first opens it too.
    g.watches = {
        QObject::connect(window, &QQuickWindow::beforeSynchronizing, &g, [&g] { g.synced = true; },
                         Qt::DirectConnection),
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &g,
            [&g] {
                if (g.synced)
                    QMetaObject::invokeMethod(&g, &Gate::open, Qt::QueuedConnection);
            },
            Qt::DirectConnection),
        QObject::connect(window, &QObject::destroyed, &g, &Gate::open),
    };
    // A window that is not drawn at all (started minimised) holds nothing back for long.
    QTimer::singleShot(kLongest, &g, &Gate::open);
}

QCoro::Task<> FirstFrame::drawn()
{
    Gate &g = gate();
    if (!g.held)
        co_return;
    co_await qCoro(&g, &Gate::opened);
}

#include "first_frame.moc"
