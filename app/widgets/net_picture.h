#pragma once

#include <QQmlEngine>
#include <QQuickItem>
#include <QSize>
#include <QUrl>
#include <memory>
#include <utility>

#include "app_export.h"

class QQuickPixmap;

// A picture from the platform server, drawn as one scene-graph node: cropped to cover the item or
// fitted inside it, through the texture coordinates (no clip, so it batches with its neighbours).
//
// It is decoded at the size it is shown times the screen's pixel ratio and the magnification (see
// HudZoom), never past the picture's own size. When that size changes, the picture on show stays
// until the sharper one is decoded, so a zoom or a resize never blanks it; another picture clears it
// at once. Loading goes through the engine's picture loader and cache (its network manager, its
// decoding thread). A picture whose pixels are all opaque is drawn without blending.
class TALVOR_APP_API NetPicture : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // The picture's path on the server, or a whole address; empty for none (nothing is requested).
    Q_PROPERTY(QString image READ image WRITE setImage NOTIFY imageChanged)
    // Fit the whole picture inside the item instead of covering it.
    Q_PROPERTY(bool contain READ contain WRITE setContain NOTIFY containChanged)
    // A picture is on show.
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // The wanted picture could not be had, and none is on show.
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    // The width the picture on show was decoded at (0 for none).
    Q_PROPERTY(int decodedWidth READ decodedWidth NOTIFY shownChanged)

public:
    explicit NetPicture(QQuickItem *parent = nullptr);
    ~NetPicture() override;

    QString image() const { return m_image; }
    void setImage(const QString &image);
    bool contain() const { return m_contain; }
    void setContain(bool contain);
    bool shown() const;
    bool failed() const { return m_failed; }
    int decodedWidth() const;

    // Where the picture's `pictureSize` pixels land in an item of `box` to cover it or fit inside it,
    // and which of them show: {target in the item, source in the picture}.
    static std::pair<QRectF, QRectF> placement(const QSizeF &box, const QSizeF &pictureSize, bool contain);

signals:
    void imageChanged();
    void containChanged();
    void shownChanged();
    void failedChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void componentComplete() override;

private slots:
    void nextFinished();

private:
    void follow();
    void clearShown();
    void setFailed(bool failed);

    QString m_image;
    QUrl m_url;
    bool m_contain = false;
    bool m_failed = false;
    // The picture on show and the one asked for last (being decoded, or failed), each with the address
    // and size it was asked for.
    std::unique_ptr<QQuickPixmap> m_shown;
    QUrl m_shownUrl;
    QSize m_shownRequest;
    bool m_shownOpaque = false;
    std::unique_ptr<QQuickPixmap> m_next;
    QUrl m_nextUrl;
    QSize m_nextRequest;
    bool m_textureDirty = false;
};
