#pragma once

#include <QCoro/QCoroTask>

class QQuickWindow;

// The window draws the first screen's own frame before what fills it: an answer that is already
// there when the screen is built (it was asked for during start-up) waits for that frame, so the
// shell shows at once and its content follows a frame later.
namespace FirstFrame {

// Start-up, before the root is built: from now until `window` has drawn its next frame, waiters wait.
void hold(QQuickWindow *window);
// Completes at once unless held.
QCoro::Task<> drawn();

} // namespace FirstFrame
