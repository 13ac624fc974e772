/*
 * Matches each incoming request against a table of scripted replies and keeps a copy of it for
 * later inspection. A test fills the table through on(), points its client at base(), then reads
 * requests or requestsTo(). Ordinary replies go through a responder, at once or from a timer,
 * while endless ones are written straight to the socket.
 */
#include "fake_server.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

QByteArray FakeServer::Request::header(const QByteArray &name) const
{
    // The first match wins when a header is repeated. A missing header and an empty one both give
    // an empty array; hasHeader() tells them apart.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool FakeServer::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A body that is not a JSON object, such as an array or broken text, gives an empty object.
QJsonObject FakeServer::Request::json() const { return QJsonDocument::fromJson(body).object(); }

// Port 0 lets the system pick a free port, so servers in parallel runs do not collide.
FakeServer::FakeServer() { m_port = listen(QHostAddress::LocalHost, 0); }

QString FakeServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

void FakeServer::on(const QString &method, const QString &path, Reply reply)
{
    // Scripting the same method and path again replaces the earlier reply.
    m_replies.insert(method + u' ' + path, reply);
}

void FakeServer::on(const QString &method, const QString &path, int status, const QJsonObject &body)
{
    on(method, path, Reply{status, QJsonDocument(body).toJson(QJsonDocument::Compact)});
}

QList<FakeServer::Request> FakeServer::requestsTo(const QString &path) const
{
    QList<Request> out;
    for (const Request &r : requests)
        if (r.path == path)
            out.append(r);
    return out;
}

bool FakeServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Request recorded;
    static const QHash<QHttpServerRequest::Method, QString> names{
        {QHttpServerRequest::Method::Get, "GET"}, {QHttpServerRequest::Method::Post, "POST"},
        {QHttpServerRequest::Method::Put, "PUT"}, {QHttpServerRequest::Method::Delete, "DELETE"}};
    // A method outside the table, such as PATCH, is recorded and looked up as "OTHER".
    recorded.method = names.value(request.method(), "OTHER");
    recorded.path = request.url().path();
    recorded.rawQuery = request.url().query(QUrl::FullyEncoded);
    recorded.query = request.query().queryItems(QUrl::FullyDecoded);
    recorded.headers = request.headers();
    recorded.body = request.body();
    requests.append(recorded);

    const Reply reply = m_replies.value(recorded.method + u' ' + recorded.path,
                                        Reply{404, R"({"error":"Not found."})"});
    if (reply.endless) {
        sendEndless(socket, reply);
        return true;
    }
    // The responder is move-only; sharing it makes the lambda copyable and keeps the responder
    // alive until a delayed reply is sent.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    auto send = [responder, reply] {
        responder->write(reply.body, {{"Content-Type", reply.contentType}},
                         static_cast<QHttpServerResponder::StatusCode>(reply.status));
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, send);
    else
        send();
    return true;
}

void FakeServer::sendEndless(QTcpSocket *socket, const Reply &reply)
{
    // With no Content-Length, the client can tell the end of the body only by the connection
    // closing.
    socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " OK\r\nContent-Type: " + reply.contentType
                  + "\r\nConnection: close\r\n\r\n");
    // Only as fast as the client takes it, so what was sent is about what the client read.
    QPointer<QTcpSocket> guarded(socket);
    // An empty body becomes one space, since zero-length chunks would never advance endlessSent or
    // fill the buffer.
    auto pump = [this, guarded, chunk = reply.body.isEmpty() ? QByteArray(" ") : reply.body] {
        while (guarded && guarded->state() == QAbstractSocket::ConnectedState && guarded->bytesToWrite() < 65536
               && endlessSent < kEndlessCap) {
            guarded->write(chunk);
            endlessSent += chunk.size();
        }
        if (guarded && endlessSent >= kEndlessCap)
            guarded->disconnectFromHost();
    };
    // Each time the socket drains some data, pump tops the buffer up to about 64 KiB again.
    connect(socket, &QTcpSocket::bytesWritten, this, pump);
    pump();
}

// Not reached through handleRequest(), which returns true even for unscripted paths.
void FakeServer::missingHandler(const QHttpServerRequest &, QTcpSocket *) {}
