/*
 * Turns a store name and its brand design into a plate or a plain line of text that QML can size
 * and place. A change of text, scale or design leads to restyle, which gets the look from
 * velkPlateStyle, lays the text out in m_layout and derives m_textBox, m_margin and m_natural from
 * it; paint relies on these agreeing with each other. Size and zoom changes go through sharpen
 * instead, which alters the texture's resolution and leaves the layout alone. Shadows come from
 * painting a shape into an image and blurring its alpha.
 */
#include "velk_name_plate.h"

#include "hud_theme.h"
#include "hud_zoom.h"
#include "link/velk_brand.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QTextLine>
#include <cmath>

using namespace std::chrono_literals;

namespace {

constexpr qreal kMaxTextWidth = 520; // at scale 1; longer names wrap into a second line

// Lays `text` out in lines of at most `width`; gives the number of lines.
int layOut(QTextLayout &layout, const QString &text, qreal width)
{
    // Lines get a width here but no position: the caller has to place them, or they would be drawn
    // over each other.
    layout.clearLayout();
    layout.setText(text);
    layout.beginLayout();
    int lines = 0;
    // Each line needs its width before the next is created, since that decides where the next one
    // starts; an invalid line means the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// A soft copy of `shape`'s alpha in `colour`, blurred like a shadow of `blur` pixels (three box
// passes each way, close enough to a Gaussian).
QImage blurred(const QImage &shape, const QColor &colour, qreal blur)
{
    QImage out = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three boxes of radius r spread like a Gaussian whose sigma squared is r(r + 1), and the next
    // line solves that for r. A blur of 6 gives sigma 3.96, then 3.4955, rounded to r = 3: a
    // window of 7 pixels.
    const qreal sigma = blur * 0.57735 + 0.5;
    const int r = std::max(1, int(std::lround(std::sqrt(sigma * sigma + 0.25) - 0.5)));
    const int w = out.width(), h = out.height();
    std::vector<int> alpha(size_t(w) * size_t(h)), tmp(alpha.size());
    for (int y = 0; y < h; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(out.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * size_t(w) + size_t(x)] = qAlpha(row[x]);
    }
    // Averages each row or column with a running sum, so the cost does not grow with r. `from` and
    // `to` must be different buffers: the sum later subtracts old values that writing in place
    // would have replaced.
    auto pass = [&](std::vector<int> &from, std::vector<int> &to, bool across) {
        const int lines = across ? h : w, length = across ? w : h;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> int & {
                return from[across ? size_t(l) * size_t(w) + size_t(i) : size_t(i) * size_t(w) + size_t(l)];
            };
            int sum = 0;
            for (int i = 0; i < std::min(r, length); ++i)
                sum += at(i);
            // Pixels past the ends count as zero while the divisor stays 2r + 1. With r = 1 the
            // row 0, 9, 0 starts at sum 0, reaches 9 at the first pixel and gives 3, 3, 3.
            for (int i = 0; i < length; ++i) {
                if (i + r < length)
                    sum += at(i + r);
                if (i - r - 1 >= 0)
                    sum -= at(i - r - 1);
                to[across ? size_t(l) * size_t(w) + size_t(i) : size_t(i) * size_t(w) + size_t(l)] = sum / (2 * r + 1);
            }
        }
    };
    // Each round ends back in alpha, which the tinting below reads.
    for (int i = 0; i < 3; ++i) {
        pass(alpha, tmp, true);
        pass(tmp, alpha, false);
    }
    const QRgb tint = colour.rgba();
    for (int y = 0; y < h; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Coverage scales the tint's own alpha: full coverage (255) with a tint alpha of 71
            // gives 71.
            const int a = alpha[size_t(y) * size_t(w) + size_t(x)] * qAlpha(tint) / 255;
            row[x] = qPremultiply(qRgba(qRed(tint), qGreen(tint), qBlue(tint), a));
        }
    }
    return out;
}

} // namespace

VelkNamePlate::VelkNamePlate(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setOpaquePainting(false);
    connect(VelkBrand::instance(), &VelkBrand::designChanged, this, &VelkNamePlate::restyle);
    m_settle.setSingleShot(true);
    m_settle.setInterval(150ms);
    connect(&m_settle, &QTimer::timeout, this, &VelkNamePlate::sharpen);
    // Every zoom step restarts the single-shot timer, so sharpen runs once the steps have paused
    // for 150 ms.
    connect(HudZoom::instance(), &HudZoom::scaleChanged, &m_settle, qOverload<>(&QTimer::start));
}

void VelkNamePlate::componentComplete()
{
    // The base call comes first because restyle does nothing until the item counts as complete.
    // Values set before that are only stored, and the restyle here applies them.
    QQuickPaintedItem::componentComplete();
    VelkBrand::ensure();
    restyle();
}

void VelkNamePlate::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Handlers of textChanged run before restyle, so shownText is still the previous one for them;
    // styleChanged follows once it is current.
    emit textChanged();
    restyle();
}

void VelkNamePlate::setPlateScale(qreal scale)
{
    // Written as a negation so that NaN is turned away along with zero and negative scales.
    if (qFuzzyCompare(scale, m_scale) || !(scale > 0))
        return;
    m_scale = scale;
    emit plateScaleChanged();
    restyle();
}

void VelkNamePlate::restyle()
{
    if (!isComponentComplete())
        return;
    VelkBrand *brand = VelkBrand::instance();
    const QJsonObject design = brand->design();
    m_style = velkPlateStyle(brand->hasDesign() ? &design : nullptr, m_text, m_scale, buildHudTheme(true).onSurface);

    // At most two lines, the second cut with an ellipsis.
    const qreal fontSize = m_style.font.pixelSize();
    const qreal lineGap = fontSize * m_style.lineHeight;
    const qreal maxWidth = kMaxTextWidth * m_scale;
    m_layout.setFont(m_style.font);
    // Laid out to the left; the plate centres its lines itself below.
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    m_layout.setTextOption(option);
    if (layOut(m_layout, m_style.text, maxWidth) > 2) {
        // Read before the second layOut, which clears the lines. If the first line holds
        // characters 0 to 29, cut is 30 and everything from there on is elided to the width of one
        // line.
        const int cut = m_layout.lineAt(1).textStart();
        const QString rest = m_style.text.mid(cut).simplified();
        layOut(m_layout, m_style.text.left(cut) + QFontMetricsF(m_style.font).elidedText(rest, Qt::ElideRight, maxWidth),
               maxWidth);
    }

    qreal textWidth = 0;
    int lines = 0;
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        // The natural width is what the words take up; the line's own width is the full maxWidth
        // and would make every plate equally wide.
        textWidth = std::max(textWidth, m_layout.lineAt(i).naturalTextWidth());
        ++lines;
    }
    const qreal textHeight = lines * lineGap;
    // Lines sit in their box at the line height, ascent and descent shrunk alike, so descenders end
    // at the box's foot and stay clear of the stripe below it.
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        QTextLine line = m_layout.lineAt(i);
        const qreal x = m_style.kind == VelkPlateStyle::Kind::Plate ? (textWidth - line.naturalTextWidth()) / 2 : 0;
        // With a line gap of 20, an ascent of 15 and a height of 25, the baseline lands at 12, so
        // the first line is placed at y = -3 and the second at 17.
        const qreal baseline = line.height() > 0 ? lineGap * line.ascent() / line.height() : line.ascent();
        line.setPosition(QPointF(x, i * lineGap + baseline - line.ascent()));
    }

    if (m_style.kind == VelkPlateStyle::Kind::Plate) {
        // The margin is counted on both sides: text 100 wide with 12 of padding left and right and
        // a shadow makes 100 + 24 + 16 = 140.
        m_margin = m_style.shadow ? 8 : 0;
        m_textBox = QRectF(m_margin + m_style.padLeft, m_margin + m_style.padTop, textWidth, textHeight);
        m_natural = QSizeF(textWidth + m_style.padLeft + m_style.padRight + 2 * m_margin,
                           textHeight + m_style.padTop + m_style.padBottom + 2 * m_margin);
    } else {
        m_margin = 0;
        m_textBox = QRectF(0, 0, textWidth, textHeight);
        m_natural = m_style.kind == VelkPlateStyle::Kind::Nothing ? QSizeF() : QSizeF(textWidth, textHeight);
    }
    setImplicitSize(std::ceil(m_natural.width()), std::ceil(m_natural.height()));
    emit styleChanged();
    update();
}

void VelkNamePlate::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A resize sharpens at once, without the timer; a mere move keeps the texture.
    if (newGeometry.size() != oldGeometry.size())
        sharpen();
}

void VelkNamePlate::sharpen()
{
    // Magnified with the rest of the interface, the plate is drawn at the magnified size.
    const qreal zoom = HudZoom::instance()->scale();
    const QSize texture = (size() * zoom).toSize();
    // Only the resolution changes: Qt scales the painter to the texture, so paint keeps working in
    // item units. An item of 100 by 40 at zoom 2 gets a texture of 200 by 80.
    if (texture != textureSize()) {
        setTextureSize(texture);
        update();
    }
}

void VelkNamePlate::paint(QPainter *painter)
{
    // This also keeps the divisions by the natural size below from dividing by zero.
    if (m_style.kind == VelkPlateStyle::Kind::Nothing || m_natural.isEmpty() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Given less room than it wants, the whole plate is drawn smaller, left-aligned and centred
    // vertically; never larger.
    const qreal fit = std::min({1.0, width() / m_natural.width(), height() / m_natural.height()});
    // A plate of 200 by 40 in an item of 100 by 40 has fit 0.5 and is drawn 20 high, so it moves
    // down by 10. The shift precedes the scaling because it is in item units.
    painter->translate(0, (height() - m_natural.height() * fit) / 2);
    painter->scale(fit, fit);
    // Shadows are drawn through images at the texture's real resolution.
    const qreal density = std::max<qreal>(1, painter->deviceTransform().m11());

    // `shape` draws in natural units. The mask is scaled up by density and the painter down by the
    // same factor, so shadow and shape line up, and the blur radius grows with density to look the
    // same at any zoom.
    auto withShadow = [&](const QColor &colour, qreal dy, qreal blur, const std::function<void(QPainter &)> &shape) {
        const QSize pixels = (m_natural * density).toSize() + QSize(2, 2);
        QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            // The block ends this painter before the mask is read for blurring.
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(density, density);
            shape(p);
        }
        const QImage shadow = blurred(mask, colour, blur * density);
        painter->save();
        painter->translate(0, dy);
        painter->scale(1 / density, 1 / density);
        painter->drawImage(QPointF(0, 0), shadow);
        painter->restore();
    };
    auto drawText = [&](QPainter &p, const QColor &colour, QPointF at) {
        p.setPen(colour);
        p.setFont(m_style.font);
        m_layout.draw(&p, at);
    };

    if (m_style.kind == VelkPlateStyle::Kind::Plain) {
        drawText(*painter, m_style.colour, m_textBox.topLeft());
        return;
    }

    const QRectF plate(m_margin, m_margin, m_natural.width() - 2 * m_margin, m_natural.height() - 2 * m_margin);
    QPainterPath plateShape;
    plateShape.addRoundedRect(plate, m_style.radius, m_style.radius);
    if (m_style.shadow)
        withShadow(QColor::fromRgba(0x47000000u), 2, 6, [&](QPainter &p) { p.fillPath(plateShape, Qt::black); });
    QLinearGradient fill(plate.topLeft(), plate.bottomLeft());
    fill.setColorAt(0, m_style.bg1);
    fill.setColorAt(1, m_style.bg2);
    painter->fillPath(plateShape, fill);

    if (m_style.stripe) {
        const qreal bottom = m_textBox.bottom() + m_style.stripeDrop;
        const QRectF bar(m_textBox.left() - m_style.stripeReach, bottom - m_style.stripeHeight,
                         m_textBox.width() + 2 * m_style.stripeReach, m_style.stripeHeight);
        QPainterPath barShape;
        barShape.addRoundedRect(bar, 2, 2);
        // A bar starting at 10 and 100 wide with a split of 0.6 changes colour at x = 70.
        const qreal splitX = bar.left() + bar.width() * m_style.split;
        // Both colours fill the same rounded path under adjoining clips, so only the outer ends
        // are round. Without the restore, the clip would also cut off the text drawn next.
        painter->save();
        painter->setClipRect(QRectF(bar.left(), bar.top(), splitX - bar.left(), bar.height()));
        painter->fillPath(barShape, m_style.stripe1);
        painter->setClipRect(QRectF(splitX, bar.top(), bar.right() - splitX, bar.height()));
        painter->fillPath(barShape, m_style.stripe2);
        painter->restore();
    }

    const QPointF at = m_textBox.topLeft();
    // The offset copies and the shadow go down first, so the face drawn last covers them where
    // they overlap.
    if (m_style.emboss) {
        drawText(*painter, QColor::fromRgba(0xFFB9BCC2u), at + QPointF(0, 1));
        drawText(*painter, QColor::fromRgba(0xFF8E939Bu), at + QPointF(0, 2));
        withShadow(QColor::fromRgba(0x59000000u), 3, 4, [&](QPainter &p) { drawText(p, Qt::black, at); });
    }
    drawText(*painter, m_style.colour, at);
}
