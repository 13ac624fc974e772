#pragma once

#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "app_export.h"

// What a product card shows of a product summary record, worked out at once when the record is set
// (a card's bindings then only read texts), and again after a language switch.
class TALVOR_APP_API ProductCardLines : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QJsonObject product READ product WRITE setProduct NOTIFY changed)
    Q_PROPERTY(QString id READ id NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    // Brand and size, the non-empty ones joined by " · ".
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString price READ price NOTIFY changed)
    // The struck list price and "n% off", both empty without a discount.
    Q_PROPERTY(QString mrp READ mrp NOTIFY changed)
    Q_PROPERTY(QString discount READ discount NOTIFY changed)
    // The stock badge's translated label, empty when the badge does not show, and its colour.
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(QColor badgeColour READ badgeColour NOTIFY changed)
    // The picture's path on the server.
    Q_PROPERTY(QString image READ image NOTIFY changed)
    // Name and price, as a screen reader says the card.
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY changed)

public:
    explicit ProductCardLines(QObject *parent = nullptr);

    QJsonObject product() const { return m_product; }
    void setProduct(const QJsonObject &product);
    QString id() const { return m_id; }
    QString name() const { return m_name; }
    QString subtitle() const { return m_subtitle; }
    QString price() const { return m_price; }
    QString mrp() const { return m_mrp; }
    QString discount() const { return m_discount; }
    QString badge() const { return m_badge; }
    QColor badgeColour() const { return m_badgeColour; }
    QString image() const { return m_image; }
    QString accessibleName() const { return m_accessibleName; }

signals:
    void changed();

private:
    void work();

    QJsonObject m_product;
    QString m_id, m_name, m_subtitle, m_price, m_mrp, m_discount, m_badge, m_image, m_accessibleName;
    QColor m_badgeColour;
};
