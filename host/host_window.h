#pragma once

#include <QQuickView>

#include "app_entry.h"

// The one top-level window. It is shown only once its first frame is drawn, and its close
// request goes to the app logic, which answers when the window may close.
class HostWindow : public QQuickView
{
    Q_OBJECT

public:
    explicit HostWindow(TalvorAppExitRequest exitRequest = nullptr);

    // Title, origin and size in logical pixels; Qt scales them for the monitor's DPI. The origin is
    // where the frame starts, title bar included; the frame is kept on the screen's available area.
    bool create(const QString &title, const QPoint &origin, const QSize &size);
    void setExitRequest(TalvorAppExitRequest exitRequest) { m_exitRequest = exitRequest; }
    bool firstFrameShown() const { return m_firstFrameShown; }

    // Where a frame of `frame` size meant to start at `origin` goes to lie on `available`: moved
    // back left and up as needed, never past the area's top-left, so the title bar stays reachable
    // even when the frame is larger than the area.
    static QPoint framePlacement(QPoint origin, QSize frame, QRect available);

signals:
    void firstFrameDrawn();
    void exitAsked();

protected:
    bool event(QEvent *event) override;

private:
    static void allowExit(void *context);

    TalvorAppExitRequest m_exitRequest;
    bool m_firstFrameShown = false;
    bool m_exitAsked = false;
    bool m_exitAllowed = false;
};
