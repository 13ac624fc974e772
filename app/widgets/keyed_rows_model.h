#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QVariantList>

#include "app_export.h"

// Rows for a list view in one role that delegates take as `row`; each row is a map with a "key".
// A new list with the same keys in the same order changes the rows in place, so a control in a row
// (a switch, a button) keeps the keyboard focus across the reload that follows every action; any
// other change rebuilds the rows.
class TALVOR_APP_API KeyedRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a screen state")

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(const QVariantList &rows);

private:
    QVariantList m_rows;
};
