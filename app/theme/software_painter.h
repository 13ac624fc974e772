#pragma once

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>

// The painter the software renderer draws a window with, or null under any other renderer.
inline QPainter *softwarePainter(QQuickWindow *window)
{
    return static_cast<QPainter *>(
        window->rendererInterface()->getResource(window, QSGRendererInterface::PainterResource));
}
