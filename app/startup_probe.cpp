/*
 * Times a start-up by watching the window's frames, prints the figures as one line and then ends
 * the event loop. The sync handler notes when the grid has rows, the frame-swap handler stamps the
 * times, and a queued call brings the report back to the probe's own thread. The flags and stamps
 * that cross threads are atomic; the list of marks is not, so mark() belongs on the thread that
 * runs finish().
 */
#include "startup_probe.h"

#include "platform/process_clock.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>

namespace {

QQuickItem *findNamed(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findNamed(child, name))
            return found;
    return nullptr;
}

// A list view whose content shows at least one model row.
bool showsRows(QQuickItem *view)
{
    if (!view || !view->isVisible())
        return false;
    // Read by property name: an item without a contentItem yields null and counts as showing no
    // rows.
    const auto content = view->property("contentItem").value<QQuickItem *>();
    if (!content)
        return false;
    for (QQuickItem *child : content->childItems())
        if (child->isVisible() && child->property("modelData").isValid())
            return true;
    return false;
}

} // namespace

StartupProbe::StartupProbe(QQuickWindow *window) : QObject(window), m_window(window)
{
    // Sync runs with the GUI thread held: the item tree may be read there. The frame whose
    // sync saw the grid filled is the one that shows it.
    connect(
        window, &QQuickWindow::beforeSynchronizing, this,
        [this] {
            // The flags come first, so the tree is no longer walked once the rows were seen.
            if (m_rootShown && !m_gridInSync && showsRows(findNamed(m_window->contentItem(), QStringLiteral("shop-page"))))
                m_gridInSync = true;
        },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            const qint64 now = monotonicNs();
            // Zero means not stamped yet, so each stamp keeps its first frame.
            if (m_windowFrameNs == 0)
                m_windowFrameNs = now;
            if (m_rootShown && m_appFrameNs == 0)
                m_appFrameNs = now;
            if (m_gridInSync && m_readyNs == 0) {
                m_readyNs = now;
                QMetaObject::invokeMethod(this, &StartupProbe::finish, Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection);
}

void StartupProbe::rootShown()
{
    m_rootShown = true;
    // Asks for a frame even if nothing else changes.
    m_window->update();
}

// Keeps the pointer, not the text: `step` must live until finish() prints it, as a literal does.
void StartupProbe::mark(const char *step) { m_marks.append({step, monotonicNs()}); }

void StartupProbe::finish()
{
    if (m_done)
        return;
    m_done = true;
    const ProcessMemory memory = processMemory();
    for (const auto &[step, ns] : std::as_const(m_marks))
        std::printf("%s_ns=%lld ", step, qlonglong(ns));
    std::printf("window_frame_ns=%lld app_frame_ns=%lld ready_ns=%lld rss_mib=%.1f peak_mib=%.1f\n",
                qlonglong(m_windowFrameNs.load()), qlonglong(m_appFrameNs.load()), qlonglong(m_readyNs.load()),
                memory.rssMiB, memory.peakMiB);
    // Piped output is buffered; flush it before the exit.
    std::fflush(stdout);
    QCoreApplication::exit(0);
}
