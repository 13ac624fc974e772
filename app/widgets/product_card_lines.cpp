/*
 * Turns one product record into ready display texts in a single pass, work(), run when a different
 * record is set or the language changes. One changed() signal covers all the properties, so it is
 * emitted last, once they agree.
 */
#include "product_card_lines.h"

#include "data/json_text.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "shop_widgets.h"

ProductCardLines::ProductCardLines(QObject *parent) : QObject(parent)
{
    connect(LanguageNotifier::instance(), &LanguageNotifier::changed, this, &ProductCardLines::work);
}

void ProductCardLines::setProduct(const QJsonObject &product)
{
    if (product == m_product)
        return;
    m_product = product;
    work();
}

void ProductCardLines::work()
{
    const QJsonObject &p = m_product;
    m_id = jsonText(p.value("id"));
    m_name = jsonText(p.value("name"));
    m_subtitle = cardSubtitle(p);
    const double price = toD(p.value("price")), mrp = toD(p.value("mrp"));
    m_price = money(price);
    const int off = discountPercent(price, mrp);
    // The percentage decides for both texts: 80 against 100 gives "20% off" with the list price,
    // while a result of 0 leaves both empty.
    m_mrp = off > 0 ? money(mrp) : QString();
    m_discount = off > 0 ? QStringLiteral("%1% %2").arg(off).arg(t(QStringLiteral("off"))) : QString();
    const QJsonValue stock = p.value("stock");
    const QJsonObject badge = stock.toObject();
    m_badge = showsStockBadge(stock) ? t(jsonText(badge.value("label"))) : QString();
    m_badgeColour = stockColour(jsonText(badge.value("colour")));
    m_image = jsonText(p.value("image"));
    m_accessibleName = m_name + QStringLiteral(", ") + m_price;
    emit changed();
}
