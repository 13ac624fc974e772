#pragma once

#include <QAbstractListModel>
#include <QJsonArray>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariant>

#include "app_export.h"

// The rows of a product grid: `columns` product records a row, from a list model whose first role
// holds the records, or from a list of records. A view of rows can reuse its row delegates as it
// scrolls, which a grid view cannot; appended records fill the last row and add new ones.
class TALVOR_APP_API ProductRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    // The list view these rows are the model of. A product grid takes the records as its own `model`,
    // which hides the view's; the rows are handed to the view underneath it.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    // How many records there are in all.
    Q_PROPERTY(int productCount READ productCount NOTIFY productCountChanged)

public:
    enum Role { ProductsRole = Qt::UserRole + 1 };

    explicit ProductRows(QObject *parent = nullptr);

    QVariant source() const { return m_source; }
    void setSource(const QVariant &source);
    int columns() const { return m_columns; }
    void setColumns(int columns);
    int productCount() const;
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The record at `index` over all rows.
    Q_INVOKABLE QJsonObject product(int index) const;
    // Puts the row item `row` among its visible siblings in the order of their `rowIndex` (a view keeps
    // a reused row where it was among its items, and Tab follows that order).
    Q_INVOKABLE static void keepInOrder(QQuickItem *row);

signals:
    void sourceChanged();
    void columnsChanged();
    void viewChanged();
    void productCountChanged();

private:
    int rowsFor(int products) const { return (products + m_columns - 1) / m_columns; }
    void reset();
    void sourceInserted();

    QVariant m_source;
    QPointer<QQuickItem> m_view;
    QPointer<QAbstractItemModel> m_model;
    int m_modelRole = Qt::DisplayRole;
    QJsonArray m_list;
    int m_columns = 1;
    int m_rows = 0;
    int m_products = 0;
};
