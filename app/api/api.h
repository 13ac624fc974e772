#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <functional>
#include <optional>

#include "api_exception.h"
#include "app_export.h"

class QNetworkAccessManager;
class QNetworkReply;

// Ordered query entries; order is kept when merged into the URL.
using Query = QList<QPair<QString, QString>>;
using Headers = QList<QPair<QByteArray, QByteArray>>;

// A picked file to upload: the name shown to the server and its place on disk.
struct UploadFile
{
    QString name;
    QString path;
};

// The one client for the platform's JSON API.
class TALVOR_APP_API Api : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString base READ base CONSTANT)
    Q_PROPERTY(bool hasToken READ hasToken NOTIFY tokenChanged)
    Q_PROPERTY(int pending READ pending NOTIFY pendingChanged)

public:
    Api(QNetworkAccessManager *client, QString base, QObject *parent = nullptr);

    static Api *create(QQmlEngine *, QJSEngine *);
    static void setInstance(Api *api);
    static Api *instance();

    QString base() const { return m_base; }
    const std::optional<QString> &token() const { return m_token; }
    void setToken(std::optional<QString> token);
    bool hasToken() const { return m_token.has_value(); }
    QNetworkAccessManager *client() const { return m_client; }

    Q_INVOKABLE QString abs(const QString &path) const;
    QUrl uri(const QString &path, const Query &query = {}) const;
    Headers headers() const;

    QCoro::Task<QJsonObject> get(QString path, Query query = {});
    // Sends GET `path` now for a screen that will ask for it soon, so that its answer is on its way
    // while the screen is built: the next get() of the same address takes this answer instead of
    // asking again. Only for calls the server answers alike with and without the token: it goes out
    // with the headers of now. An answer nobody takes within a few seconds is dropped.
    void prefetch(const QString &path, const Query &query = {});
    QCoro::Task<QJsonObject> postJson(QString path, QJsonObject body, Query query = {});
    // `progress` hears (bytes sent, bytes in all) while the form goes out; the total is -1 while unknown.
    using UploadProgress = std::function<void(qint64 sent, qint64 total)>;
    QCoro::Task<QJsonObject> upload(QString path, QList<QPair<QString, QString>> fields,
                                    QList<QPair<QString, UploadFile>> files, UploadProgress progress = {});

    // Body to object or ApiException; see the failure rules in the docs.
    static QJsonObject decode(int status, const QByteArray &body);

    // Requests started and not yet answered; start-up screenshots wait for zero.
    int pending() const { return m_pending; }

signals:
    void tokenChanged();
    void pendingChanged();

private:
    QNetworkRequest request(const QUrl &url) const;
    // `counted`: the reply is in `pending` already (a prefetched one is, until it is answered).
    QCoro::Task<QJsonObject> finish(QNetworkReply *reply, bool counted = false);
    QNetworkReply *takePrefetched(const QUrl &url);
    void countPending(int delta);

    QNetworkAccessManager *m_client;
    QString m_base;
    std::optional<QString> m_token;
    int m_pending = 0;
    QList<QPair<QUrl, QPointer<QNetworkReply>>> m_prefetched;
};
