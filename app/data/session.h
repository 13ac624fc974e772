#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QQmlEngine>
#include <optional>

#include "app_export.h"

class Api;

// The chosen store and who is signed in to it; one bearer token per store, sent only to the server
// that issued it.
class TALVOR_APP_API Session : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool hasStore READ hasStore NOTIFY changed)
    Q_PROPERTY(QJsonObject store READ storeRecord NOTIFY changed)
    Q_PROPERTY(QJsonObject me READ meRecord NOTIFY changed)
    Q_PROPERTY(QString slug READ slug NOTIFY changed)
    Q_PROPERTY(QString storeName READ storeName NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)

public:
    explicit Session(Api *api, QObject *parent = nullptr);

    static Session *create(QQmlEngine *, QJSEngine *);
    static void setInstance(Session *session);
    static Session *instance();

    Api *api() const { return m_api; }
    bool loaded() const { return m_loaded; }
    bool hasStore() const { return m_store.has_value(); }
    const std::optional<QJsonObject> &store() const { return m_store; }
    const std::optional<QJsonObject> &me() const { return m_me; }
    QJsonObject storeRecord() const { return m_store.value_or(QJsonObject()); }
    QJsonObject meRecord() const { return m_me.value_or(QJsonObject()); }
    // The tokens of the server this session talks to, by store.
    const QMap<QString, QString> &tokens() const { return m_tokens; }
    QString slug() const;
    QString storeName() const;
    QString name() const;
    bool signedIn() const;

    QCoro::Task<> init();
    QCoro::Task<> openStore(QJsonObject store);
    void storeInfo(const QJsonObject &info);
    QCoro::Task<std::optional<QString>> signIn(QString login, QString password);
    QCoro::Task<std::optional<QString>> registerAccount(QString name, QString phone, QString email,
                                                        QString password);
    QCoro::Task<> refreshMe();
    QCoro::Task<> signOut();

    // QML entry points; the sign-in forms get the message text (empty on success).
    Q_INVOKABLE QCoro::QmlTask pickStore(const QJsonObject &store);
    Q_INVOKABLE QCoro::QmlTask signInFromQml(const QString &login, const QString &password);
    Q_INVOKABLE QCoro::QmlTask signOutFromQml();

signals:
    void changed();

private:
    QCoro::Task<std::optional<QString>> account(QString path, QJsonObject body);
    QCoro::Task<> saveTokens();
    void saveMe(const QString &storeSlug, const QJsonObject &me);
    void restoreMe();

    Api *m_api;
    std::optional<QJsonObject> m_store;
    std::optional<QJsonObject> m_me;
    QMap<QString, QString> m_tokens; // issued by the server at m_api's base URL
    QJsonObject m_otherServersTokens; // kept as saved, never sent
    bool m_loaded = false;
};
