#pragma once

#include <QColor>
#include <QQmlEngine>
#include <QQuickItem>

#include "app_export.h"

class QSGGeometry;

// The colours and border of a card in one state.
struct HudCardLook
{
    QColor fill;   // opaque: the card's translucent surface already laid over the screen's background
    QColor border; // may be translucent
    qreal borderWidth = 1;
};

TALVOR_APP_API HudCardLook hudCardLook(bool down, bool hovered, bool focused);

// A card's rounded frame, in two parts drawn by two items: the fill, opaque and under the card's
// content, and the outline (border and the antialiased edge), over it. Opaque, the fills are drawn
// without blending and hide what is under them from the rasteriser; apart from the fills, the
// outlines of several cards can be drawn in one batch when they are stacked above those cards.
// The fill stops where the outline's inner edge begins, so the two meet without a seam. Renderers
// without custom geometry (the software one) get the whole frame painted by the fill part.
class TALVOR_APP_API HudCardFrame : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Part part READ part WRITE setPart NOTIFY lookChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY lookChanged)
    Q_PROPERTY(bool down READ down WRITE setDown NOTIFY lookChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY lookChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY lookChanged)

public:
    enum Part { Fill, Outline };
    Q_ENUM(Part)

    // The steps each corner's arc is drawn in, for a corner of `radius` units at `fringe` units a pixel:
    // as few as keep the arc within a quarter pixel of a circle.
    static int arcSteps(qreal radius, qreal fringe);

    explicit HudCardFrame(QQuickItem *parent = nullptr);

    Part part() const { return m_part; }
    void setPart(Part part);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool down() const { return m_down; }
    void setDown(bool down);
    bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);
    bool focused() const { return m_focused; }
    void setFocused(bool focused);

    // The part's triangles for a frame of `size` with the corner `radius`, edges antialiased over
    // `fringe` units (one pixel as drawn).
    static void fillGeometry(QSGGeometry *geometry, const QSizeF &size, qreal radius, qreal fringe,
                             const HudCardLook &look);
    static void outlineGeometry(QSGGeometry *geometry, const QSizeF &size, qreal radius, qreal fringe,
                                const HudCardLook &look);

signals:
    void lookChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    template <typename T> void change(T &field, const T &value);
    void changed();

    Part m_part = Fill;
    qreal m_radius = 16;
    bool m_down = false;
    bool m_hovered = false;
    bool m_focused = false;
    bool m_dirty = true;
};
