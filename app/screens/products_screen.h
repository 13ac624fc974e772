#pragma once

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>

#include "app_export.h"
#include "widgets/screen_state.h"

// Product records for a grid that grows page by page: appending keeps the cards already built
// and the scroll position. One role, so delegates read it as `modelData`.
class TALVOR_APP_API ProductListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a screen state")

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QJsonArray &records() const { return m_records; }
    void append(const QJsonArray &records);
    void clear();

private:
    QJsonArray m_records;
};

// The store's products for all categories, one category or a search, loaded page by page.
class TALVOR_APP_API ProductsScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool search READ search WRITE setSearch NOTIFY configChanged)
    Q_PROPERTY(int category READ category WRITE setCategory NOTIFY configChanged)
    Q_PROPERTY(ProductListModel *model READ model CONSTANT)
    Q_PROPERTY(QJsonArray products READ products NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString sort READ sort NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(int pages READ pages NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    static constexpr int kSearchDelayMs = 450;

    explicit ProductsScreenState(QObject *parent = nullptr);

    bool search() const { return m_search; }
    void setSearch(bool search);
    int category() const { return m_category; }
    void setCategory(int category);
    ProductListModel *model() { return &m_model; }
    const QJsonArray &products() const { return m_model.records(); }
    QString searchText() const { return m_searchText; }
    // Every change waits for a pause in typing, then searches texts of two characters or more.
    void setSearchText(const QString &text);
    QString sort() const { return m_sort; }
    int page() const { return m_page; }
    int pages() const { return m_pages; }
    int total() const { return m_total; }
    bool loading() const { return m_loading; }
    QString error() const;
    bool searchPending() const { return m_searchTimer.isActive(); }

    // On opening: the first page, except in search mode, which waits for the shopper.
    Q_INVOKABLE void start();
    // The next page, or with `reset` page 1 again; nothing while a page is under way or after the last.
    Q_INVOKABLE void more(bool reset = false);
    // After a failed load: the first page again when none came yet, else the page that failed.
    Q_INVOKABLE void retry() { more(m_page < 1); }
    // Enter in the search field: search now, whatever the length.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void chooseSort(const QString &key);
    Q_INVOKABLE void open(const QJsonObject &product) const;

    QCoro::Task<> doMore(bool reset);

signals:
    void configChanged();
    void searchTextChanged();

private:
    bool m_search = false;
    int m_category = 0;
    ProductListModel m_model;
    QString m_searchText;
    QString m_pendingText;
    QString m_sort;
    int m_page = 0;
    int m_pages = 1;
    int m_total = 0;
    bool m_loading = false;
    QString m_error; // untranslated
    QTimer m_searchTimer;
};
