#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>
#include <QVariantMap>
#include <functional>

#include "app_export.h"
#include "velk_link.h"

class Session;

// Requests from incoming links to the home shell: a tab, an order or the vehicles screen.
// Each is none (an undefined QVariant) until a link asks, and the shell sets it back to none when served.
class TALVOR_APP_API LinkRequests : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariant velkOpenTab READ openTab WRITE setOpenTab NOTIFY openTabChanged)
    Q_PROPERTY(QVariant velkOpenOrder READ openOrder WRITE setOpenOrder NOTIFY openOrderChanged)
    Q_PROPERTY(QVariant velkOpenVehicle READ openVehicle WRITE setOpenVehicle NOTIFY openVehicleChanged)

public:
    static LinkRequests *instance();
    static LinkRequests *create(QQmlEngine *, QJSEngine *);

    QVariant openTab() const { return m_tab; }
    QVariant openOrder() const { return m_order; }
    QVariant openVehicle() const { return m_vehicle; }
    void setOpenTab(const QVariant &value);
    void setOpenOrder(const QVariant &value);
    void setOpenVehicle(const QVariant &value);

signals:
    void openTabChanged();
    void openOrderChanged();
    void openVehicleChanged();

private:
    // Only instance() builds one, so QML and C++ share it.
    LinkRequests() = default;
    QVariant m_tab, m_order, m_vehicle;
};

// The profile values this app offers to the family's other apps.
extern TALVOR_APP_API std::function<QVariantMap()> velkProfileOf;

// Wires the family profile hook and the start-up link; called once before the interface shows.
void hookUpVelk(Session *session);

// Turns a link into a store choice or shell requests.
QCoro::Task<> handleVelkLink(Session *session, VelkLinkIn link);
