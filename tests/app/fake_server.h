#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// An HTTP server on 127.0.0.1 that records every request and answers from a script.
class FakeServer : public QAbstractHttpServer
{
public:
    struct Request
    {
        QString method;
        QString path;
        QList<QPair<QString, QString>> query; // in the order sent
        QString rawQuery;                     // as sent, still encoded
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
        QJsonObject json() const;
    };

    struct Reply
    {
        int status = 200;
        QByteArray body = "{}";
        QByteArray contentType = "application/json";
        int delayMs = 0;
        // Sent without a length, `body` again and again until the client goes away (or kEndlessCap
        // bytes have gone): for clients that must stop reading on their own.
        bool endless = false;
    };
    static constexpr qint64 kEndlessCap = 64 << 20;

    FakeServer();

    // Scripts the answer to "METHOD /path" (query ignored). Unscripted requests get 404.
    void on(const QString &method, const QString &path, Reply reply);
    void on(const QString &method, const QString &path, int status, const QJsonObject &body);

    QString base() const;
    QList<Request> requests;
    // Requests to one path, in order.
    QList<Request> requestsTo(const QString &path) const;
    // Bytes of endless bodies handed to the network so far.
    qint64 endlessSent = 0;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void sendEndless(QTcpSocket *socket, const Reply &reply);
    QHash<QString, Reply> m_replies;
    quint16 m_port = 0;
};
