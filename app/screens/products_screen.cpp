/*
 * Loads a store's products page by page into a list model, for browsing a category or searching.
 * start(), submit(), chooseSort() and the typing timer all go through more(), which lets one
 * request run at a time and hands over to doMore(). That builds the query from the current
 * settings, appends the answer to the model and takes the page counters from it. m_page holds the
 * last page received, so the next request asks for one more and a failed page can be asked for
 * again.
 */
#include "products_screen.h"

#include "api/api.h"
#include "data/money.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "screens/navigator.h"
#include "widgets/shop_widgets.h"

#include <QPointer>
#include <stdexcept>

namespace {

constexpr int kRecordRole = Qt::UserRole + 1;

// Members in the server's documented order; empty ones are left out by Api.
Query pageQuery(const QString &slug, const QString &text, int category, const QString &sort, int page)
{
    Query query;
    query.append({QStringLiteral("store"), slug});
    query.append({QStringLiteral("q"), text.trimmed()});
    // 0 means all categories: it becomes an empty value, which is dropped from the request.
    query.append({QStringLiteral("category"), category > 0 ? QString::number(category) : QString()});
    query.append({QStringLiteral("sort"), sort});
    query.append({QStringLiteral("page"), QString::number(page)});
    return query;
}

} // namespace

int ProductListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant ProductListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != kRecordRole)
        return {};
    return m_records.at(index.row()).toObject();
}

QHash<int, QByteArray> ProductListModel::roleNames() const { return {{kRecordRole, "product"}}; }

void ProductListModel::append(const QJsonArray &records)
{
    if (records.isEmpty())
        return;
    const int first = int(m_records.size());
    // The last row is inclusive, hence the minus one: 24 held and 12 new announce rows 24 to 35.
    // An empty batch must return earlier, as it would announce a last row before the first.
    beginInsertRows({}, first, first + int(records.size()) - 1);
    for (const QJsonValue &record : records)
        m_records.append(record);
    endInsertRows();
}

void ProductListModel::clear()
{
    if (m_records.isEmpty())
        return;
    beginResetModel();
    m_records = QJsonArray();
    endResetModel();
}

ProductsScreenState::ProductsScreenState(QObject *parent) : ScreenState(parent)
{
    // Single shot, and start() on a running timer begins the wait anew, so the timeout comes 450
    // ms after the last change.
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(kSearchDelayMs);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] {
        if (m_pendingText.trimmed().size() >= 2)
            more(true);
    });
}

void ProductsScreenState::setSearch(bool search)
{
    if (search == m_search)
        return;
    m_search = search;
    emit configChanged();
}

void ProductsScreenState::setCategory(int category)
{
    if (category == m_category)
        return;
    m_category = category;
    emit configChanged();
}

void ProductsScreenState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_pendingText = text;
    m_searchTimer.start();
    emit searchTextChanged();
}

QString ProductsScreenState::error() const { return m_error.isEmpty() ? QString() : t(m_error); }

void ProductsScreenState::start()
{
    if (!m_search)
        more(true);
}

void ProductsScreenState::more(bool reset)
{
    // A reset may pass the last page but not a running request, so two answers cannot be mixed in
    // the model.
    if (m_loading || (!reset && m_page >= m_pages))
        return;
    doMore(reset);
}

void ProductsScreenState::submit()
{
    // Stopped so that the pending text does not cause a second search right after this one.
    m_searchTimer.stop();
    more(true);
}

void ProductsScreenState::chooseSort(const QString &key)
{
    // Kept even while a page is under way: the next request carries it.
    m_sort = key;
    emit changed();
    more(true);
}

QCoro::Task<> ProductsScreenState::doMore(bool reset)
{
    QPointer<ProductsScreenState> self(this);
    QPointer<Session> session(Session::instance());
    const QString slug = session->slug();
    if (reset) {
        m_model.clear();
        // Page 0 of 1 makes the next request page 1 and still lets more() through after a failure.
        m_page = 0;
        m_pages = 1;
    }
    m_loading = true;
    emit changed();
    try {
        const QJsonObject reply = co_await Api::instance()->get(
            QStringLiteral("/api/v1/shop/products"), pageQuery(slug, m_searchText, m_category, m_sort, m_page + 1));
        if (!self)
            co_return;
        // An answer for a store that is no longer chosen is dropped.
        if (session && session->slug() == slug) {
            // A 200 without the list (a captive portal's page) is no answer.
            if (!reply.value("products").isArray())
                throw std::runtime_error("products is not a list");
            QJsonArray products;
            for (const QJsonValue &product : reply.value("products").toArray())
                if (product.isObject())
                    products.append(product);
            m_model.append(products);
            // Read from the answer instead of counted here, so the server decides when the list
            // ends.
            m_page = toInt(reply.value("page"));
            m_pages = toInt(reply.value("pages"));
            m_total = toInt(reply.value("total"));
            m_error.clear();
        }
    } catch (...) {
        if (!self)
            co_return;
        m_error = failureMessage(std::current_exception());
    }
    m_loading = false;
    emit changed();
}

void ProductsScreenState::open(const QJsonObject &product) const
{
    Navigator::instance()->push(QStringLiteral("ProductScreen"),
                                {{QStringLiteral("productId"), toWhole(product.value("id"))}});
}
