#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <optional>

#include "app_export.h"
#include "widgets/keyed_rows_model.h"
#include "widgets/screen_state.h"

// The Orders tab: the signed-in account's orders as the server lists them, newest first.
// It follows the session: another account (or the first sign-in) drops the list and loads again.
class TALVOR_APP_API OrdersScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool hasOrders READ hasOrders NOTIFY changed)
    // One map a summary: number, title, subtitle, colour.
    Q_PROPERTY(QVariantList orders READ orders NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The same summaries keyed by number, for the list: a reload changes its rows in place, so the
    // focused row stays focused.
    Q_PROPERTY(KeyedRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit OrdersScreenState(QObject *parent = nullptr);

    bool signedIn() const;
    bool hasOrders() const { return m_orders.has_value(); }
    QVariantList orders() const;
    int count() const { return m_orders ? int(m_orders->size()) : 0; }
    KeyedRowsModel *rows() { return &m_rows; }
    QString error() const;

    Q_INVOKABLE void load();
    // Opens the order page; the list loads again once the shell shows after it (pageShown).
    Q_INVOKABLE void open(const QString &number);
    // The shell is the shown page again.
    Q_INVOKABLE void pageShown();

    // One summary's row texts; kept apart so the rules can be checked without a server.
    static QVariantMap row(const QJsonObject &summary);

private:
    void followAccount();
    QCoro::Task<> doLoad(quint64 generation, QString account);

    std::optional<QJsonArray> m_orders;
    std::optional<QString> m_error; // untranslated
    std::optional<QString> m_accountId; // none while signed out
    quint64 m_generation = 0;
    bool m_reloadWhenShown = false;
    KeyedRowsModel m_rows;
};

// One order of the signed-in account: where it stands, who brings it, what was bought, its returns,
// and cancel, buy again, return, invoice and payment.
class TALVOR_APP_API OrderScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(bool hasOrder READ hasOrder NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

    Q_PROPERTY(QString code READ code NOTIFY changed)
    // On the delivery path: one row a step (label, date, done, current, spoken); otherwise one end state.
    Q_PROPERTY(bool onPath READ onPath NOTIFY changed)
    Q_PROPERTY(QVariantList timeline READ timeline NOTIFY changed)
    Q_PROPERTY(QString stateLabel READ stateLabel NOTIFY changed)
    Q_PROPERTY(QColor stateColour READ stateColour NOTIFY changed)

    Q_PROPERTY(bool hasRider READ hasRider NOTIFY changed)
    Q_PROPERTY(QString riderTitle READ riderTitle NOTIFY changed)
    Q_PROPERTY(QString riderSubtitle READ riderSubtitle NOTIFY changed)
    Q_PROPERTY(bool riderHasMap READ riderHasMap NOTIFY changed)
    Q_PROPERTY(bool riderHasPhone READ riderHasPhone NOTIFY changed)
    Q_PROPERTY(bool hasCourier READ hasCourier NOTIFY changed)
    Q_PROPERTY(QString courierName READ courierName NOTIFY changed)
    Q_PROPERTY(QString courierSubtitle READ courierSubtitle NOTIFY changed)
    Q_PROPERTY(bool courierHasUrl READ courierHasUrl NOTIFY changed)
    Q_PROPERTY(bool owesPayment READ owesPayment NOTIFY changed)

    Q_PROPERTY(QString itemsHeading READ itemsHeading NOTIFY changed)
    // One map an item: name, detail, total.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(QString shipping READ shipping NOTIFY changed)
    Q_PROPERTY(QString discount READ discount NOTIFY changed)
    Q_PROPERTY(QString total READ total NOTIFY changed)
    Q_PROPERTY(QString totalNote READ totalNote NOTIFY changed)
    // One map a return: title, subtitle.
    Q_PROPERTY(QVariantList returns READ returns NOTIFY changed)
    Q_PROPERTY(bool hasAddress READ hasAddress NOTIFY changed)
    Q_PROPERTY(bool pickup READ pickup NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)

    Q_PROPERTY(bool showsCancel READ showsCancel NOTIFY changed)
    Q_PROPERTY(bool cancelNow READ cancelNow NOTIFY changed)
    Q_PROPERTY(bool cancelRequested READ cancelRequested NOTIFY changed)
    Q_PROPERTY(bool canReturn READ canReturn NOTIFY changed)

public:
    explicit OrderScreenState(QObject *parent = nullptr);

    QString number() const { return m_number; }
    void setNumber(const QString &number);
    bool hasOrder() const { return m_order.has_value(); }
    QString error() const;

    QString code() const;
    bool onPath() const;
    QVariantList timeline() const;
    QString stateLabel() const;
    QColor stateColour() const;
    bool hasRider() const;
    QString riderTitle() const;
    QString riderSubtitle() const;
    bool riderHasMap() const;
    bool riderHasPhone() const;
    bool hasCourier() const;
    QString courierName() const;
    QString courierSubtitle() const;
    bool courierHasUrl() const;
    bool owesPayment() const;
    QString itemsHeading() const;
    QVariantList items() const;
    QString shipping() const;
    QString discount() const;
    QString total() const;
    QString totalNote() const;
    QVariantList returns() const;
    bool hasAddress() const;
    bool pickup() const;
    QString address() const;
    bool showsCancel() const;
    bool cancelNow() const;
    bool cancelRequested() const;
    bool canReturn() const;

    Q_INVOKABLE void load();
    // After the shopper confirmed the cancel dialog.
    Q_INVOKABLE void cancel(const QString &reason);
    Q_INVOKABLE void again();
    Q_INVOKABLE void openReturn();
    Q_INVOKABLE void openInvoice() const;
    Q_INVOKABLE void pay() const;
    Q_INVOKABLE void openCourier() const;
    Q_INVOKABLE void openMap() const;
    Q_INVOKABLE void callRider() const;
    Q_INVOKABLE void copyCode() const;

    // The return screen opened from here sent a return.
    void returnSent();

signals:
    void numberChanged();

private:
    QJsonObject order() const { return m_order.value_or(QJsonObject()); }
    QJsonObject rider() const;
    QJsonObject courier() const;
    QString path(const QString &tail = {}) const;
    QString encodedNumber() const;
    bool isNewest(quint64 generation, const QString &number) const;
    QCoro::Task<> doLoad(quint64 generation, QString number);
    QCoro::Task<> doCancel(QString number, QString reason);
    QCoro::Task<> doAgain(QString target);

    QString m_number;
    std::optional<QJsonObject> m_order;
    std::optional<QString> m_error; // untranslated
    quint64 m_generation = 0;
};
