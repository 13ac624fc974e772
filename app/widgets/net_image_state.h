#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QSize>
#include <QUrl>

// Which size a network picture is decoded at, and which decoded picture is on show. Pictures are
// decoded at the size they are shown times the screen's pixel ratio and the magnification (see
// HudZoom), never past the picture's own size. When that size changes, the picture on show stays
// until the sharper one is decoded, so a zoom or a resize never blanks it.
//
// The view has two images: "next" decodes nextUrl at nextSize and calls decoded() when it is in;
// "shown" shows shownUrl at shownSize, which then comes from the same decoded picture at once.
// Sizes are announced before URLs, so an image never starts a load at a stale size. A size is a
// width and a height of 0 (the picture's shape decides), to be given to an image's sourceSize whole:
// setting sourceSize.width alone would keep the height of what it decoded before.
class NetImageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The picture's address; empty for none.
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    // The size the picture is shown at, in item units. Nothing is decoded until both are known; the
    // width alone sets the decoded size (a card's picture gets its height only after its text).
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY sizeChanged)
    Q_PROPERTY(qreal height READ height WRITE setHeight NOTIFY sizeChanged)
    Q_PROPERTY(qreal ratio READ ratio WRITE setRatio NOTIFY ratioChanged)
    // The magnification step it is drawn for (HudZoom.detail).
    Q_PROPERTY(qreal detail READ detail WRITE setDetail NOTIFY detailChanged)
    Q_PROPERTY(QUrl nextUrl READ nextUrl NOTIFY nextUrlChanged)
    Q_PROPERTY(QSize nextSize READ nextSize NOTIFY nextSizeChanged)
    Q_PROPERTY(QUrl shownUrl READ shownUrl NOTIFY shownUrlChanged)
    Q_PROPERTY(QSize shownSize READ shownSize NOTIFY shownSizeChanged)

public:
    explicit NetImageState(QObject *parent = nullptr);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    qreal height() const { return m_height; }
    void setHeight(qreal height);
    qreal ratio() const { return m_ratio; }
    void setRatio(qreal ratio);
    qreal detail() const { return m_detail; }
    void setDetail(qreal detail);
    QUrl nextUrl() const { return m_nextUrl; }
    QSize nextSize() const { return QSize(m_nextWidth, 0); }
    QUrl shownUrl() const { return m_shownUrl; }
    QSize shownSize() const { return QSize(m_shownWidth, 0); }

    // The next image has decoded its picture for `size` (its sourceSize): show that one.
    Q_INVOKABLE void decoded(QSize size);

signals:
    void urlChanged();
    void sizeChanged();
    void ratioChanged();
    void detailChanged();
    void nextUrlChanged();
    void nextSizeChanged();
    void shownUrlChanged();
    void shownSizeChanged();

private:
    void change(qreal &field, qreal value, void (NetImageState::*signal)());
    void follow();
    void show(const QUrl &url, int width);
    void announce(QUrl &urlField, int &widthField, const QUrl &url, int width, void (NetImageState::*urlSignal)(),
                  void (NetImageState::*widthSignal)());

    QUrl m_url;
    qreal m_width = 0;
    qreal m_height = 0;
    qreal m_ratio = 1;
    qreal m_detail = 1;
    QUrl m_nextUrl;
    int m_nextWidth = 0;
    QUrl m_shownUrl;
    int m_shownWidth = 0;
};
