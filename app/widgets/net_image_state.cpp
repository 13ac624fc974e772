#include "net_image_state.h"

#include "hud_zoom.h"

NetImageState::NetImageState(QObject *parent) : QObject(parent) {}

void NetImageState::setUrl(const QUrl &url)
{
    if (url == m_url)
        return;
    m_url = url;
    emit urlChanged();
    // Another picture: the one on show is not it.
    if (m_shownUrl.isValid() && m_shownUrl != m_url)
        show({}, 0);
    follow();
}

void NetImageState::setWidth(qreal width) { change(m_width, width, &NetImageState::sizeChanged); }
void NetImageState::setHeight(qreal height) { change(m_height, height, &NetImageState::sizeChanged); }

void NetImageState::setRatio(qreal ratio)
{
    if (ratio > 0)
        change(m_ratio, ratio, &NetImageState::ratioChanged);
}

void NetImageState::setDetail(qreal detail)
{
    if (detail > 0)
        change(m_detail, detail, &NetImageState::detailChanged);
}

void NetImageState::change(qreal &field, qreal value, void (NetImageState::*signal)())
{
    if (qFuzzyCompare(value, field))
        return;
    field = value;
    emit(this->*signal)();
    follow();
}

void NetImageState::follow()
{
    const bool wanted = !m_url.isEmpty() && m_width > 0 && m_height > 0;
    const int width = wanted ? HudZoom::decodeWidth(m_width, m_ratio, m_detail) : 0;
    announce(m_nextUrl, m_nextWidth, width > 0 ? m_url : QUrl(), width, &NetImageState::nextUrlChanged,
             &NetImageState::nextSizeChanged);
}

void NetImageState::decoded(QSize size)
{
    // A late answer for a size no longer wanted is not shown; the wanted one is on its way.
    if (size != nextSize() || m_nextUrl.isEmpty())
        return;
    show(m_nextUrl, m_nextWidth);
}

void NetImageState::show(const QUrl &url, int width)
{
    announce(m_shownUrl, m_shownWidth, url, width, &NetImageState::shownUrlChanged,
             &NetImageState::shownSizeChanged);
}

void NetImageState::announce(QUrl &urlField, int &widthField, const QUrl &url, int width, void (NetImageState::*urlSignal)(),
                             void (NetImageState::*widthSignal)())
{
    // An image loads as soon as either changes: without a width it would decode the whole picture.
    // So a new size goes out before its URL, and a cleared URL before its size.
    auto setUrl = [&] {
        if (url != urlField) {
            urlField = url;
            emit(this->*urlSignal)();
        }
    };
    if (url.isEmpty())
        setUrl();
    if (width != widthField) {
        widthField = width;
        emit(this->*widthSignal)();
    }
    setUrl();
}
