#pragma once

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>
#include <optional>

#include "app_export.h"
#include "widgets/screen_state.h"

// The cart's lines for the list view, in one role that delegates take as `line` (a role-named required
// property follows in-place changes; `modelData` would not). A new cart with the same lines in the same
// order updates the rows in place, so a quantity change keeps the line's controls (and the keyboard
// focus on its plus or minus); any other change rebuilds the rows.
class TALVOR_APP_API CartLinesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the cart screen state")

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Each line is a map with a "key" naming the product and variant it is for.
    void setLines(const QVariantList &lines);

private:
    QVariantList m_lines;
};

// The Cart tab: the shared cart's lines ready to show, and their quantity changes.
// It keeps nothing of its own but the list view's copy of the lines; it follows the session and the
// cart as they change.
class TALVOR_APP_API CartScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    Q_PROPERTY(CartLinesModel *lineModel READ lineModel CONSTANT)
    Q_PROPERTY(QString total READ total NOTIFY changed)
    Q_PROPERTY(bool hasSavings READ hasSavings NOTIFY changed)
    Q_PROPERTY(QString savings READ savings NOTIFY changed)

public:
    explicit CartScreenState(QObject *parent = nullptr);

    bool signedIn() const;
    QVariantList lines() const;
    CartLinesModel *lineModel() { return &m_lineModel; }
    QString total() const;
    bool hasSavings() const;
    QString savings() const;

    // Changes the line at `index` by `step` (+1 or -1) from its quantity as last received.
    Q_INVOKABLE void change(int index, int step);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void checkout();

private:
    QCoro::Task<> set(qint64 productId, std::optional<qint64> variantId, double qty);

    CartLinesModel m_lineModel;
};

// The delivery check of the product page: asks whether the store delivers to a pincode.
class TALVOR_APP_API PincodeCheckState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString pincode MEMBER m_pincode NOTIFY pincodeChanged)
    Q_PROPERTY(QString result READ result NOTIFY changed)
    // "", "green" or "red".
    Q_PROPERTY(QString tone READ tone NOTIFY changed)

public:
    explicit PincodeCheckState(QObject *parent = nullptr);

    QString result() const;
    QString tone() const { return m_tone; }

    Q_INVOKABLE void check();

signals:
    void pincodeChanged();

private:
    QCoro::Task<> doCheck(QString pincode, QString slug);

    QString m_pincode;
    std::optional<QString> m_result; // untranslated
    QString m_tone;
    int m_asked = 0;
};
