#include "velk_overlay_dock.h"

#include "theme/hud_popup_positioner.h"

#include <QQuickWindow>

VelkOverlayDock::VelkOverlayDock(QObject *parent) : QObject(parent) {}

VelkOverlayDock::~VelkOverlayDock() { undock(); }

void VelkOverlayDock::setOverlay(QQuickItem *overlay)
{
    if (overlay == m_overlay)
        return;
    undock();
    m_overlay = overlay;
    dock();
    emit changed();
}

void VelkOverlayDock::setStage(QQuickItem *stage)
{
    if (stage == m_stage)
        return;
    undock();
    m_stage = stage;
    dock();
    emit changed();
}

void VelkOverlayDock::dock()
{
    if (!m_overlay || !m_stage || m_overlay->parentItem() == m_stage)
        return;
    m_home = m_overlay->parentItem();
    m_overlay->setParentItem(m_stage);
    // The layer sizes itself to the window whenever the window changes; it is put back to the stage.
    for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged, &QQuickItem::heightChanged})
        m_watch.append(connect(m_overlay, signal, this, &VelkOverlayDock::fit));
    m_watch.append(connect(m_stage, &QQuickItem::widthChanged, this, &VelkOverlayDock::fit));
    m_watch.append(connect(m_stage, &QQuickItem::heightChanged, this, &VelkOverlayDock::fit));
    // A popup joins the layer when it first opens; it is placed by the stage's rules from then on.
    m_watch.append(connect(m_overlay, &QQuickItem::childrenChanged, this, &VelkOverlayDock::adoptPopups));
    fit();
    adoptPopups();
}

void VelkOverlayDock::adoptPopups()
{
    HudPopupPositioner::adoptAll(m_overlay);
}

void VelkOverlayDock::placePopups()
{
    if (!m_overlay || m_overlay->parentItem() != m_stage)
        return;
    HudPopupPositioner::placeAll(m_overlay);
}

void VelkOverlayDock::undock()
{
    for (const auto &connection : std::as_const(m_watch))
        disconnect(connection);
    m_watch.clear();
    if (!m_overlay || !m_home || m_overlay->parentItem() == m_home)
        return;
    // Back in the window, with the window's size, before the stage (and the layer's own
    // bookkeeping of its first parent) can outlive each other.
    m_overlay->setParentItem(m_home);
    m_overlay->setPosition(QPointF());
    m_overlay->setSize(m_home->size());
}

void VelkOverlayDock::fit()
{
    if (!m_overlay || !m_stage)
        return;
    m_overlay->setPosition(QPointF());
    m_overlay->setSize(m_stage->size());
}
