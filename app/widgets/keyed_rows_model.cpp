/*
 * Serves map rows to a list view and, at each update, compares the ordered keys to choose between
 * a full reset and a change signal for each row that differs.
 */
#include "keyed_rows_model.h"

#include <QStringList>

namespace {

// A row without a key counts as an empty string, so such rows match each other by position.
QStringList keysOf(const QVariantList &rows)
{
    QStringList keys;
    for (const QVariant &row : rows)
        keys.append(row.toMap().value(QStringLiteral("key")).toString());
    return keys;
}

} // namespace

int KeyedRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant KeyedRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != Qt::UserRole)
        return {};
    return m_rows.at(index.row());
}

QHash<int, QByteArray> KeyedRowsModel::roleNames() const { return {{Qt::UserRole, "row"}}; }

void KeyedRowsModel::setRows(const QVariantList &rows)
{
    // Equal key lists also mean equal lengths, which keeps m_rows.at(i) below in range.
    if (keysOf(rows) != keysOf(m_rows)) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        emit dataChanged(index(int(i)), index(int(i)), {Qt::UserRole});
    }
}
