#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>

#include "app_export.h"

// The placements layer's state: the pieces not closed today, split into the top strip, the bottom
// strip and the pop-up (the first one; the next shows when it is closed).
class TALVOR_APP_API VelkPlacesHostState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList top READ top NOTIFY changed)
    Q_PROPERTY(QVariantList bottom READ bottom NOTIFY changed)
    Q_PROPERTY(QVariantMap popup READ popup NOTIFY changed)
    Q_PROPERTY(bool hasPopup READ hasPopup NOTIFY changed)

public:
    // Starts the placements service once per run.
    explicit VelkPlacesHostState(QObject *parent = nullptr);

    QVariantList top() const { return m_top; }
    QVariantList bottom() const { return m_bottom; }
    QVariantMap popup() const { return m_popup; }
    bool hasPopup() const { return !m_popup.isEmpty(); }

signals:
    void changed();

private:
    void rebuild();

    QVariantList m_top;
    QVariantList m_bottom;
    QVariantMap m_popup;
};
