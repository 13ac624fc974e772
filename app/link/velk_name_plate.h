#pragma once

#include <QImage>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QTextLayout>
#include <QTimer>

#include "app_export.h"
#include "link/velk_plate_style.h"

// A store's name drawn as its brand plate (gradient, embossed text, two-colour stripe, shadow) or,
// without a plate in its design, as plain bold text. Painted once per change of text, design, size or
// magnification; given less room than it wants, it draws itself smaller, never larger.
class TALVOR_APP_API VelkNamePlate : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(qreal plateScale READ plateScale WRITE setPlateScale NOTIFY plateScaleChanged)
    // The text drawn (the design's own, or `text`), for assistive technology.
    Q_PROPERTY(QString shownText READ shownText NOTIFY styleChanged)
    Q_PROPERTY(bool plated READ plated NOTIFY styleChanged)

public:
    explicit VelkNamePlate(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    qreal plateScale() const { return m_scale; }
    void setPlateScale(qreal scale);
    QString shownText() const { return m_style.text; }
    bool plated() const { return m_style.kind == VelkPlateStyle::Kind::Plate; }
    const VelkPlateStyle &style() const { return m_style; }

    void paint(QPainter *painter) override;

signals:
    void textChanged();
    void plateScaleChanged();
    void styleChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void restyle();
    void sharpen();

    QString m_text;
    qreal m_scale = 1;
    VelkPlateStyle m_style;
    QTextLayout m_layout;
    QRectF m_textBox; // where the text lines sit, in natural size
    QSizeF m_natural;
    qreal m_margin = 0; // room for the drop shadow around the plate
    QTimer m_settle;    // waits for a pinch to end before drawing at the new magnification
};
