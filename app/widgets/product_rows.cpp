/*
 * Presents a flat run of records as rows of m_columns records each. The records come from a
 * watched item model or from a stored JSON array, and m_products and m_rows hold the counts last
 * announced to the view. Records appended to the model go through sourceInserted(), which keeps
 * existing rows; other changes to the source or the column count go through reset().
 */
#include "product_rows.h"

#include <QJSValue>
#include <QJsonObject>
#include <algorithm>
#include <private/qquickitemview_p.h>

ProductRows::ProductRows(QObject *parent) : QAbstractListModel(parent) {}

void ProductRows::setSource(const QVariant &source)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_source = source;
    m_model = qobject_cast<QAbstractItemModel *>(source.value<QObject *>());
    m_list = {};
    if (m_model) {
        const QList<int> roles = m_model->roleNames().keys();
        // The role keys come from a hash in no fixed order, so the lowest number is taken as the
        // first role.
        m_modelRole = roles.isEmpty() ? Qt::DisplayRole : *std::min_element(roles.begin(), roles.end());
        connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first) {
            // m_products still holds the count before the insertion, so a first new row equal to
            // it means an append at the top level.
            if (!parent.isValid() && first == m_products)
                sourceInserted();
            else
                reset();
        });
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ProductRows::reset);
        connect(m_model, &QAbstractItemModel::rowsMoved, this, &ProductRows::reset);
        connect(m_model, &QAbstractItemModel::modelReset, this, &ProductRows::reset);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &ProductRows::reset);
        connect(m_model, &QAbstractItemModel::dataChanged, this, &ProductRows::reset);
    } else {
        QVariant list = source;
        if (list.canConvert<QJSValue>())
            list = list.value<QJSValue>().toVariant();
        m_list = list.toJsonArray();
        // The conversion above yields an empty array for a value it cannot convert, so a variant
        // list gets a second try. A list that is really empty stays empty.
        if (m_list.isEmpty())
            m_list = QJsonArray::fromVariantList(list.toList());
    }
    emit sourceChanged();
    reset();
}

void ProductRows::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    // The old view lets go of this model before the new one takes it.
    if (auto *old = qobject_cast<QQuickItemView *>(m_view))
        old->setModel({});
    m_view = view;
    if (auto *items = qobject_cast<QQuickItemView *>(view))
        items->setModel(QVariant::fromValue<QObject *>(this));
    emit viewChanged();
}

void ProductRows::setColumns(int columns)
{
    // At least one column, as rowsFor() divides by this number.
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    emit columnsChanged();
    reset();
}

int ProductRows::productCount() const { return m_model ? m_model->rowCount() : int(m_list.size()); }

void ProductRows::reset()
{
    const int before = m_products;
    beginResetModel();
    m_products = productCount();
    m_rows = rowsFor(m_products);
    endResetModel();
    if (m_products != before)
        emit productCountChanged();
}

// With 4 columns, going from 6 to 9 records takes the rows from 2 to 3: row 2 is inserted, and row
// 1, which held two records, is reported as changed. Going from 6 to 8 inserts nothing and only
// reports row 1.
void ProductRows::sourceInserted()
{
    const int before = m_products, rowsBefore = m_rows;
    const int after = productCount(), rowsAfter = rowsFor(after);
    if (rowsAfter > rowsBefore) {
        beginInsertRows({}, rowsBefore, rowsAfter - 1);
        // The counts change between begin and end, as the view must see the old row count until
        // the insertion is under way.
        m_products = after;
        m_rows = rowsAfter;
        endInsertRows();
    } else {
        m_products = after;
    }
    // The last row had room: it shows more now.
    if (before % m_columns != 0)
        emit dataChanged(index(rowsBefore - 1), index(rowsBefore - 1), {ProductsRole});
    emit productCountChanged();
}

int ProductRows::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

QJsonObject ProductRows::product(int i) const
{
    if (i < 0 || i >= m_products)
        return {};
    if (m_model)
        return m_model->data(m_model->index(i, 0), m_modelRole).toJsonObject();
    return m_list.at(i).toObject();
}

QVariant ProductRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != ProductsRole)
        return {};
    const int first = index.row() * m_columns;
    QVariantList products;
    // The last row can be short: with 4 columns and 6 records, row 1 gives records 4 and 5.
    for (int i = first; i < std::min(first + m_columns, m_products); ++i)
        products.append(QVariant(product(i)));
    return products;
}

QHash<int, QByteArray> ProductRows::roleNames() const { return {{ProductsRole, "products"}}; }

void ProductRows::keepInOrder(QQuickItem *row)
{
    if (!row || !row->parentItem())
        return;
    const int index = row->property("rowIndex").toInt();
    QQuickItem *before = nullptr, *after = nullptr;
    int beforeIndex = 0, afterIndex = 0;
    for (QQuickItem *other : row->parentItem()->childItems()) {
        const QVariant at = other->property("rowIndex");
        // Rows the view keeps aside for reuse say so (they are neither hidden nor removed).
        if (other == row || !at.isValid() || !other->isVisible() || other->property("pooled").toBool())
            continue;
        const int i = at.toInt();
        // Looks for the nearest neighbours: the highest index below this row's and the lowest
        // above it. For row 5 among 2, 4 and 7 these are 4 and 7.
        if (i < index && (!after || i > afterIndex))
            after = other, afterIndex = i;
        if (i > index && (!before || i < beforeIndex))
            before = other, beforeIndex = i;
    }
    // One neighbour is enough to place the row; the one above is used only when no lower row is
    // visible.
    if (after)
        row->stackAfter(after);
    else if (before)
        row->stackBefore(before);
}
