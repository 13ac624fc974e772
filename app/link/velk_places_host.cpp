/*
 * Sorts the shared placements into the two strips and the pop-up, keeping the list's order, and
 * does so again whenever the list or the closed set changes.
 */
#include "velk_places_host.h"

#include "link/velk_place_view.h"
#include "link/velk_places.h"

#include <QJsonObject>

VelkPlacesHostState::VelkPlacesHostState(QObject *parent) : QObject(parent)
{
    VelkPlaces *places = VelkPlaces::instance();
    connect(places, &VelkPlaces::itemsChanged, this, &VelkPlacesHostState::rebuild);
    connect(places, &VelkPlaces::closedChanged, this, &VelkPlacesHostState::rebuild);
    // Connected and built before start(), so what start() loads arrives through the signals. When
    // the service already ran, start() does nothing and this build alone supplies the pieces.
    rebuild();
    VelkPlaces::start();
}

void VelkPlacesHostState::rebuild()
{
    QVariantList top, bottom;
    QVariantMap popup;
    const QSet<QString> &closed = VelkPlaces::instance()->closed();
    for (const QJsonValue &value : VelkPlaces::instance()->items()) {
        const QJsonObject placement = value.toObject();
        if (closed.contains(velkPlaceText(placement, QStringLiteral("id"))))
            continue;
        // A piece with another pos is dropped.
        const QString pos = velkPlaceText(placement, QStringLiteral("pos"));
        if (pos == u"top")
            top.append(velkPlaceView(placement));
        else if (pos == u"bottom")
            bottom.append(velkPlaceView(placement));
        else if (pos == u"popup" && popup.isEmpty())
            popup = velkPlaceView(placement);
    }
    // A change that touches only closed or dropped pieces stays silent.
    if (top == m_top && bottom == m_bottom && popup == m_popup)
        return;
    m_top = top;
    m_bottom = bottom;
    m_popup = popup;
    emit changed();
}
