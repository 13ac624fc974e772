#pragma once

#include <QRectF>

class QQuickItem;

// Places the popups of a popup layer that was moved into a magnified, panned and clipped part of the
// window. Qt places a popup against the whole window, as if its layer lay at the window's corner
// unscaled; there that would put sheets and lists out of view. Adopted popups are placed in the
// layer's own coordinates, inside the part of the layer that is on screen: pushed in, flipped where
// the popup allows it, and shrunk when larger. Drawers slide in from the edges of that part.
namespace HudPopupPositioner {

// Gives every popup of the window's popup layer `overlay` this placement (again: new popups join).
void adoptAll(QQuickItem *overlay);
// Places the open popups of `overlay` again now (after a zoom or pan, which moves no item Qt watches).
void placeAll(QQuickItem *overlay);
// The part of `layer` that is on screen, in its own coordinates: the window, cut by every clipping
// ancestor.
QRectF visibleRect(const QQuickItem *layer);

} // namespace HudPopupPositioner
