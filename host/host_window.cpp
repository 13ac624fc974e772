#include "host_window.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#ifdef Q_OS_WIN
#include "win/win_host.h"
#include <QAbstractNativeEventFilter>
#endif

namespace {

#ifdef Q_OS_WIN
// Keeps the title bar in the user's app mode as Windows switches it.
class ColourisationFilter : public QAbstractNativeEventFilter
{
public:
    explicit ColourisationFilter(QWindow *window) : m_window(window) {}
    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        if (m_window && winhost::isColourisationChange(message, reinterpret_cast<void *>(m_window->winId())))
            winhost::applyTitleBarTheme(reinterpret_cast<void *>(m_window->winId()));
        return false;
    }

private:
    QPointer<QWindow> m_window;
};
#endif

} // namespace

HostWindow::HostWindow(TalvorAppExitRequest exitRequest) : m_exitRequest(exitRequest)
{
    // Same colour as the HUD background, so nothing flashes before the first screen.
    setColor(QColor(0xFF070A12u));
}

bool HostWindow::create(const QString &title, const QPoint &origin, const QSize &size)
{
    setTitle(title);
    resize(size);
    // The frame, not the client area, starts at the origin: a client area there would put the title
    // bar above the screen's top edge.
    setFramePosition(origin);
    setResizeMode(QQuickView::SizeRootObjectToView);
    QWindow::create();
    if (!handle())
        return false;
#ifdef Q_OS_WIN
    winhost::enableNonClientDpiScaling(reinterpret_cast<void *>(winId()));
    winhost::applyTitleBarTheme(reinterpret_cast<void *>(winId()));
    qApp->installNativeEventFilter(new ColourisationFilter(this));
#endif
    // The frame's margins are known once the native window exists (where a window manager adds them
    // later, they count as none here).
    QScreen *target = QGuiApplication::screenAt(origin);
    if (!target)
        target = screen();
    if (target)
        setFramePosition(framePlacement(origin, size.grownBy(frameMargins()), target->availableGeometry()));
    // A hidden window draws no frames, so it starts fully transparent and turns opaque at its first frame.
    // (Platforms without a compositor, such as offscreen rendering, have no opacity to set.)
    const bool canFade = QGuiApplication::platformName() != u"offscreen";
    connect(
        this, &QQuickWindow::frameSwapped, this,
        [this, canFade] {
            if (m_firstFrameShown)
                return;
            m_firstFrameShown = true;
            if (canFade)
                setOpacity(1.0);
            emit firstFrameDrawn();
        },
        Qt::QueuedConnection);
    if (canFade)
        setOpacity(0.0);
    show();
    update();
    return true;
}

QPoint HostWindow::framePlacement(QPoint origin, QSize frame, QRect available)
{
    const int x = std::max(available.left(), std::min(origin.x(), available.left() + available.width() - frame.width()));
    const int y = std::max(available.top(), std::min(origin.y(), available.top() + available.height() - frame.height()));
    return QPoint(x, y);
}

bool HostWindow::event(QEvent *event)
{
    if (event->type() == QEvent::Close && !m_exitAllowed && m_exitRequest) {
        event->ignore();
        if (!m_exitAsked) {
            m_exitAsked = true;
            emit exitAsked();
            m_exitRequest(&HostWindow::allowExit, this);
        }
        return true;
    }
    return QQuickView::event(event);
}

void HostWindow::allowExit(void *context)
{
    QPointer<HostWindow> window(static_cast<HostWindow *>(context));
    QMetaObject::invokeMethod(
        window,
        [window] {
            if (!window)
                return;
            window->m_exitAllowed = true;
            window->close();
        },
        Qt::QueuedConnection);
}
