/*
 * Turns the shared cart's JSON lines into display maps for the list view, and runs the pincode
 * delivery check. A change of the session or the cart makes the screen state rebuild those maps
 * and hand them to the model, which compares them with its own copy and either patches rows or
 * resets. Quantity changes go the other way: a row index is resolved to product and variant ids,
 * and the new quantity is sent to the cart in a coroutine.
 */
#include "cart_screen.h"

#include "api/api.h"
#include "data/cart.h"
#include "data/json_text.h"
#include "data/money.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "widgets/notices.h"
#include "widgets/shop_widgets.h"

#include <QJsonObject>
#include <QPointer>

namespace {
Query pincodeQuery(const QString &pincode, const QString &slug)
{
    return {{QStringLiteral("p"), pincode}, {QStringLiteral("store"), slug}};
}
} // namespace

// Rows have no children, so a valid parent gets 0.
int CartLinesModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

QVariant CartLinesModel::data(const QModelIndex &index, int role) const
{
    // checkIndex() also refuses rows past the end, which keeps the at() below within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != Qt::UserRole)
        return {};
    return m_lines.at(index.row());
}

QHash<int, QByteArray> CartLinesModel::roleNames() const { return {{Qt::UserRole, "line"}}; }

void CartLinesModel::setLines(const QVariantList &lines)
{
    // Comparing the key lists covers count, identity and order at once: one line added, removed or
    // moved makes them differ.
    const auto keys = [](const QVariantList &list) {
        QStringList out;
        for (const QVariant &line : list)
            out.append(line.toMap().value(QStringLiteral("key")).toString());
        return out;
    };
    if (keys(lines) != keys(m_lines)) {
        beginResetModel();
        m_lines = lines;
        endResetModel();
        return;
    }
    // Equal key lists mean equal lengths, so a row number is valid in both lists.
    for (qsizetype row = 0; row < lines.size(); ++row) {
        if (lines.at(row) == m_lines.at(row))
            continue;
        // The row is stored before the signal, because views call data() in answer to it.
        m_lines[row] = lines.at(row);
        emit dataChanged(index(int(row)), index(int(row)), {Qt::UserRole});
    }
}

CartScreenState::CartScreenState(QObject *parent) : ScreenState(parent)
{
    connect(Session::instance(), &Session::changed, this, &CartScreenState::changed);
    connect(Cart::instance(), &Cart::changed, this, &CartScreenState::changed);
    connect(this, &CartScreenState::changed, this, [this] { m_lineModel.setLines(lines()); });
    // No change signal has fired yet, so the first fill is made by hand.
    m_lineModel.setLines(lines());
}

bool CartScreenState::signedIn() const { return Session::instance()->signedIn(); }

QVariantList CartScreenState::lines() const
{
    QVariantList out;
    for (const QJsonObject &line : Cart::instance()->lines()) {
        const QJsonObject product = line.value(u"product").toObject();
        QString title = jsonText(product.value(u"name"));
        // A missing key reads as undefined and an explicit null as null; both mean a line without
        // a variant.
        if (!line.value(u"variant").isNull() && !line.value(u"variant").isUndefined())
            title += QStringLiteral(" · ") + jsonText(line.value(u"variant"));
        const double qty = toD(line.value(u"qty"));
        // The line total comes from the cart's data and is not multiplied out here. "atOne" also
        // holds for quantities below 1, such as 0.5.
        out.append(QVariantMap{
            {QStringLiteral("key"), jsonText(product.value(u"id")) + u'/' + jsonText(line.value(u"variant_id"))},
            {QStringLiteral("productId"), product.value(u"id").toInteger()},
            {QStringLiteral("title"), title},
            {QStringLiteral("image"), jsonText(product.value(u"image"))},
            {QStringLiteral("detail"), money(toD(line.value(u"price"))) + QStringLiteral(" × ") + qtyText(qty)
                                           + QStringLiteral(" = ") + money(toD(line.value(u"total")))},
            {QStringLiteral("qty"), qtyText(qty)},
            {QStringLiteral("atOne"), qty <= 1},
        });
    }
    return out;
}

QString CartScreenState::total() const { return money(Cart::instance()->total()); }

bool CartScreenState::hasSavings() const { return Cart::instance()->savings() > 0; }

QString CartScreenState::savings() const { return money(Cart::instance()->savings()); }

void CartScreenState::change(int index, int step)
{
    // The index refers to the cart's lines as they are now. The bounds check ignores a press on a
    // row that has gone meanwhile.
    const QList<QJsonObject> &lines = Cart::instance()->lines();
    if (index < 0 || index >= lines.size())
        return;
    const QJsonObject &line = lines.at(index);
    const QJsonValue variant = line.value(u"variant_id");
    std::optional<qint64> variantId;
    if (!variant.isNull() && !variant.isUndefined())
        variantId = toWhole(variant);
    set(line.value(u"product").toObject().value(u"id").toInteger(), variantId, toD(line.value(u"qty")) + step);
}

void CartScreenState::refresh() { Cart::instance()->load(Api::instance()); }

void CartScreenState::checkout()
{
    act(QStringLiteral("checkout"), [] { return openShopPage(QStringLiteral("/shop/checkout")); });
}

QCoro::Task<> CartScreenState::set(qint64 productId, std::optional<qint64> variantId, double qty)
{
    // The screen can be destroyed while the request is pending; the pointer is then null and no
    // notice is shown.
    QPointer<CartScreenState> self(this);
    const std::optional<QString> message = co_await Cart::instance()->set(Api::instance(), productId, variantId, qty);
    if (self && message)
        snack(*message);
}

PincodeCheckState::PincodeCheckState(QObject *parent) : ScreenState(parent)
{
}

QString PincodeCheckState::result() const { return m_result ? t(*m_result) : QString(); }

void PincodeCheckState::check() { doCheck(m_pincode.trimmed(), Session::instance()->slug()); }

QCoro::Task<> PincodeCheckState::doCheck(QString pincode, QString slug)
{
    QPointer<PincodeCheckState> self(this);
    // Numbers the request: if a second check starts while the first is pending, m_asked is 2 and
    // the first reply, holding 1, is dropped.
    const int asked = ++m_asked;
    const Query query = pincodeQuery(pincode, slug);
    QJsonObject reply;
    try {
        reply = co_await Api::instance()->get(QStringLiteral("/api/v1/shop/pincode"), query);
    } catch (...) {
        // A failed check keeps the previous result.
        co_return;
    }
    if (!self || asked != m_asked)
        co_return;
    // A missing or null answer leaves the question open, with no tone. True gives green and false
    // gives red; a value that is not a boolean gets the "not delivering" text without a tone.
    const QJsonValue serviceable = reply.value(u"serviceable");
    if (serviceable.isNull() || serviceable.isUndefined()) {
        m_result = QStringLiteral("Delivery is checked at checkout");
        m_tone.clear();
    } else if (serviceable.isBool() && serviceable.toBool()) {
        m_result = QStringLiteral("✓ We deliver here");
        m_tone = QStringLiteral("green");
    } else {
        m_result = QStringLiteral("✗ Not delivering here yet");
        m_tone = serviceable.isBool() ? QStringLiteral("red") : QString();
    }
    emit changed();
}
