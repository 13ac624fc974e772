#pragma once

#include <QList>
#include <QObject>
#include <atomic>

class QQuickItem;
class QQuickWindow;

// --exit-when-ready: times a whole start-up as the user sees it and ends the process there.
// Prints one line on stdout with CLOCK_MONOTONIC stamps, so a parent that noted the clock
// before starting the process can take the differences:
//   window_frame_ns  the window's first frame (still empty)
//   app_frame_ns     the first frame with the root screen in it
//   ready_ns         the first frame that shows the saved store's home with its grid filled
//   rss_mib / peak_mib  this process then
// and before them the start-up's own steps as marked, each as <step>_ns.
class StartupProbe : public QObject
{
    Q_OBJECT

public:
    explicit StartupProbe(QQuickWindow *window);

    // The root screen is set: the next frame is the first one with it.
    void rootShown();
    // A step of the start-up is done now; `step` is a plain word, kept as given.
    void mark(const char *step);

private:
    void finish();

    QQuickWindow *m_window;
    std::atomic<qint64> m_windowFrameNs{0};
    std::atomic<qint64> m_appFrameNs{0};
    std::atomic<qint64> m_readyNs{0};
    std::atomic<bool> m_rootShown{false};
    std::atomic<bool> m_gridInSync{false};
    bool m_done = false;
    QList<std::pair<const char *, qint64>> m_marks;
};
