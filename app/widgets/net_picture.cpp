/*
 * Two pixmaps carry a picture: the one on show and the one on its way. A change of address, size,
 * window, pixel ratio or zoom detail ends in follow(), which starts, keeps or drops a load for the
 * decode now wanted. nextFinished() moves a ready pixmap into the shown place and asks for a
 * repaint, and updatePaintNode() uploads a texture only while m_textureDirty is set. Crop or fit
 * is decided at paint time, so switching between them needs no new decode.
 */
#include "net_picture.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <algorithm>
#include <private/qquickpixmapcache_p.h>

#include "api/api.h"
#include "hud_zoom.h"

namespace {

// Pictures past this many pixels are drawn blended without a look at their pixels.
constexpr qint64 kOpaqueScanPixels = 2 * 1024 * 1024;

// Whether every pixel of `image` is opaque.
bool opaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return true;
    // Multiplied in 64 bits, as two int sides could overflow. A wrong false only costs blending; a
    // wrong true would draw see-through pixels as solid.
    if (qint64(image.width()) * image.height() > kOpaqueScanPixels)
        return false;
    // The loop reads 32-bit pixels, so other layouts are converted first. Both formats named here
    // keep alpha in the same byte.
    const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

} // namespace

NetPicture::NetPicture(QQuickItem *parent)
    : QQuickItem(parent), m_shown(std::make_unique<QQuickPixmap>()), m_next(std::make_unique<QQuickPixmap>())
{
    // Without this flag the scene graph would not call updatePaintNode().
    setFlag(ItemHasContents);
    connect(HudZoom::instance(), &HudZoom::detailChanged, this, &NetPicture::follow);
}

// Defined here because the header only forward-declares QQuickPixmap, and unique_ptr needs the
// whole type to delete it.
NetPicture::~NetPicture() = default;

bool NetPicture::shown() const { return !m_shown->isNull(); }

int NetPicture::decodedWidth() const { return m_shown->isNull() ? 0 : m_shown->width(); }

void NetPicture::setImage(const QString &image)
{
    if (image == m_image)
        return;
    m_image = image;
    const Api *api = Api::instance();
    m_url = image.isEmpty() ? QUrl() : QUrl(api ? api->abs(image) : image);
    emit imageChanged();
    // Another picture: the one on show is not it.
    if (m_shownUrl != m_url)
        clearShown();
    // Reset before follow(), which can finish within the call and set the failure again.
    setFailed(false);
    follow();
}

void NetPicture::setContain(bool contain)
{
    if (contain == m_contain)
        return;
    m_contain = contain;
    emit containChanged();
    update();
}

void NetPicture::componentComplete()
{
    QQuickItem::componentComplete();
    // Requests made by earlier property changes returned early in follow(), so the first load
    // starts here.
    follow();
}

void NetPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        follow();
        update();
    }
}

void NetPicture::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        m_textureDirty = true; // textures belong to a window
        follow();
    } else if (change == ItemDevicePixelRatioHasChanged) {
        follow();
    }
}

void NetPicture::follow()
{
    if (!isComponentComplete())
        return;
    QQmlEngine *engine = qmlEngine(this);
    // Nothing is decoded until the size is known: without a width the whole picture would be.
    const bool wanted = engine && !m_url.isEmpty() && width() > 0 && height() > 0;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int width = wanted ? HudZoom::decodeWidth(this->width(), ratio, HudZoom::instance()->detail()) : 0;
    // A height of 0: the picture's shape decides it.
    const QSize request(width, 0);
    // Also drops a load no longer needed: zoom in and back out before the sharper copy arrives,
    // and the shown request matches again.
    if (width <= 0 || (m_shownUrl == m_url && m_shownRequest == request)) {
        m_next->clear(this);
        m_nextUrl = QUrl();
        return;
    }
    if (m_nextUrl == m_url && m_nextRequest == request)
        return; // on its way, or failed already
    // Clearing with `this` also cuts the finished connection, so an outdated load cannot call
    // nextFinished() for the new request.
    m_next->clear(this);
    // Set before load(), because a cached picture runs nextFinished() inside this call and it
    // copies both fields.
    m_nextUrl = m_url;
    m_nextRequest = request;
    m_next->load(engine, m_url, QRect(), request, QQuickPixmap::Asynchronous | QQuickPixmap::Cache);
    if (m_next->isLoading())
        m_next->connectFinished(this, SLOT(nextFinished()));
    else
        nextFinished(); // from the cache
}

void NetPicture::nextFinished()
{
    if (m_next->isReady()) {
        m_shown->setPixmap(*m_next);
        m_shownUrl = m_nextUrl;
        m_shownRequest = m_nextRequest;
        // Scanned once per decoded picture, not at each texture upload.
        m_shownOpaque = opaque(m_shown->image());
        m_next->clear(this);
        m_nextUrl = QUrl();
        m_textureDirty = true;
        setFailed(false);
        emit shownChanged();
        update();
    } else if (m_next->isError()) {
        // A sharper copy that failed leaves the softer one on show; the address is not asked again.
        setFailed(m_shownUrl != m_url);
    }
}

void NetPicture::clearShown()
{
    if (m_shown->isNull())
        return;
    m_shown->clear();
    m_shownUrl = QUrl();
    m_shownRequest = QSize();
    emit shownChanged();
    update();
}

void NetPicture::setFailed(bool failed)
{
    if (failed == m_failed)
        return;
    m_failed = failed;
    emit failedChanged();
}

// With a 200x100 box and a 400x400 picture, fitting takes scale 0.25: the target is 100x100 at
// (50, 0) and the source is the whole picture. Covering takes scale 0.5: the target is the whole
// box and the source is 400x200 from (0, 100). An empty box or picture gives two empty rectangles.
std::pair<QRectF, QRectF> NetPicture::placement(const QSizeF &box, const QSizeF &pictureSize, bool contain)
{
    if (box.isEmpty() || pictureSize.isEmpty())
        return {};
    const qreal sx = box.width() / pictureSize.width(), sy = box.height() / pictureSize.height();
    if (contain) {
        const qreal scale = std::min(sx, sy);
        const QSizeF shown = pictureSize * scale;
        const QPointF at((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2);
        return {QRectF(at, shown), QRectF(QPointF(0, 0), pictureSize)};
    }
    const qreal scale = std::max(sx, sy);
    const QSizeF used = box / scale;
    const QPointF from((pictureSize.width() - used.width()) / 2, (pictureSize.height() - used.height()) / 2);
    return {QRectF(QPointF(0, 0), box), QRectF(from, used)};
}

QSGNode *NetPicture::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    const QImage image = m_shown->isNull() ? QImage() : m_shown->image();
    const auto [target, source] = placement(size(), image.size(), m_contain);
    if (target.isEmpty()) {
        delete old;
        return nullptr;
    }
    auto *node = static_cast<QSGImageNode *>(old);
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture, even when the picture is unchanged, as after the item shrank
        // to nothing and grew back.
        m_textureDirty = true;
    }
    if (m_textureDirty) {
        QQuickWindow::CreateTextureOptions options = QQuickWindow::TextureCanUseAtlas;
        if (m_shownOpaque)
            options |= QQuickWindow::TextureIsOpaque;
        QSGTexture *texture = window()->createTextureFromImage(image, options);
        // The dirty flag stays set here, so the next paint tries the upload again.
        if (!texture) {
            delete node;
            return nullptr;
        }
        // The node owns its texture, so this also deletes the one it replaces.
        node->setTexture(texture);
        m_textureDirty = false;
    }
    node->setRect(target);
    node->setSourceRect(source);
    return node;
}
