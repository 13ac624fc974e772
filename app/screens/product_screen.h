/*
 * Holds what a product page shows and the actions it offers: the view reads properties and calls
 * actions that return nothing, so outcomes reach it through signals. Apart from the product id,
 * every property names the same change signal, so one emit makes the view read them all again, and
 * a change to a member behind them stays unseen until that signal goes out. The private coroutines
 * take their inputs as arguments by value. Product, error and chosen variant are optionals, so
 * absence is a state apart from an empty text or a zero.
 */
#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>
#include <optional>

#include "app_export.h"
#include "widgets/screen_state.h"

// One product of the chosen store: loading, the chosen variant and quantity, and every action of its page.
// Server texts come out translated; fixed texts stay with the view.
class TALVOR_APP_API ProductScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 productId READ productId WRITE setProductId NOTIFY productIdChanged)
    // Set when the page was opened with a way to the Cart tab: "Added to the cart" then offers it.
    Q_PROPERTY(bool withCartAction READ withCartAction WRITE setWithCartAction NOTIFY changed)
    Q_PROPERTY(bool hasProduct READ hasProduct NOTIFY changed)
    Q_PROPERTY(QJsonObject product READ product NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int qty READ qty NOTIFY changed)
    Q_PROPERTY(bool hasVariant READ hasVariant NOTIFY changed)
    Q_PROPERTY(qint64 variantId READ variantId NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString image READ image NOTIFY changed)
    Q_PROPERTY(QString facts READ facts NOTIFY changed)
    Q_PROPERTY(QString ratingLine READ ratingLine NOTIFY changed)
    Q_PROPERTY(double price READ price NOTIFY changed)
    Q_PROPERTY(double mrp READ mrp NOTIFY changed)
    Q_PROPERTY(bool inStock READ inStock NOTIFY changed)
    Q_PROPERTY(QString stockLabel READ stockLabel NOTIFY changed)
    Q_PROPERTY(QColor stockColour READ stockColour NOTIFY changed)
    Q_PROPERTY(QVariantList variants READ variants NOTIFY changed)
    Q_PROPERTY(bool needsVariant READ needsVariant NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(bool wished READ wished NOTIFY changed)
    Q_PROPERTY(bool canReview READ canReview NOTIFY changed)
    Q_PROPERTY(bool hasOwnReview READ hasOwnReview NOTIFY changed)
    Q_PROPERTY(QVariantMap ownReview READ ownReview NOTIFY changed)
    Q_PROPERTY(QVariantList questions READ questions NOTIFY changed)
    Q_PROPERTY(QVariantList reviews READ reviews NOTIFY changed)

public:
    explicit ProductScreenState(QObject *parent = nullptr);

    qint64 productId() const { return m_productId; }
    void setProductId(qint64 id);
    bool withCartAction() const { return m_withCartAction; }
    void setWithCartAction(bool with);
    // Tells a missing product from an empty one, since product() gives an empty object for both.
    bool hasProduct() const { return m_product.has_value(); }
    QJsonObject product() const { return m_product.value_or(QJsonObject()); }
    QString error() const;
    int qty() const { return m_qty; }
    bool hasVariant() const { return m_variantId.has_value(); }
    // Reads 0 when no variant is chosen, so hasVariant() has to be asked as well: with none chosen
    // the pair is false and 0, with variant 7 it is true and 7.
    qint64 variantId() const { return m_variantId.value_or(0); }
    bool busy() const { return m_busy; }

    QString name() const;
    QString image() const;
    QString facts() const;
    QString ratingLine() const;
    double price() const;
    double mrp() const;
    bool inStock() const;
    QString stockLabel() const;
    QColor stockColour() const;
    QVariantList variants() const;
    bool needsVariant() const;
    bool canAdd() const;
    QString description() const;
    bool wished() const;
    bool canReview() const;
    bool hasOwnReview() const;
    QVariantMap ownReview() const;
    QVariantList questions() const;
    QVariantList reviews() const;

    Q_INVOKABLE void load();
    Q_INVOKABLE void chooseVariant(qint64 id);
    Q_INVOKABLE void less();
    Q_INVOKABLE void more();
    Q_INVOKABLE void add();
    Q_INVOKABLE void wish();
    Q_INVOKABLE void sendReview(int rating, const QString &title, const QString &body);
    Q_INVOKABLE void ask(const QString &question);
    Q_INVOKABLE void notifyBack(const QString &email);
    // The signed-in account's e-mail, to fill in the restock request.
    Q_INVOKABLE QString myEmail() const;

signals:
    // Kept apart from changed, so bindings on the id alone do not run again on each of the page's
    // other updates.
    void productIdChanged();
    // An action needs an account: the view opens the sign-in screen, whose outcome the action awaits.
    void signInRequested();

private:
    QJsonObject stock() const;
    QCoro::Task<bool> signIn();
    // The id is a copy in the coroutine's frame: it stays the one the load began with even if
    // m_productId changes while the coroutine is suspended.
    QCoro::Task<> doLoad(qint64 productId);
    // Takes the variant as an optional, so that none chosen stays distinct from an id of 0, a
    // difference variantId() alone cannot express.
    QCoro::Task<> doAdd(qint64 productId, std::optional<qint64> variantId, int qty);
    QCoro::Task<> doWish(qint64 productId);
    QCoro::Task<> doReview(qint64 productId, QJsonObject body);
    // The texts and the body are held by value, since a reference to a caller's temporary could
    // dangle once the coroutine suspends.
    QCoro::Task<> doPost(QString path, QJsonObject body, bool withStore, QString thanks);

    qint64 m_productId = 0;
    bool m_withCartAction = false;
    std::optional<QJsonObject> m_product;
    std::optional<QString> m_error; // untranslated
    int m_qty = 1;
    std::optional<qint64> m_variantId;
    bool m_busy = false;
};
