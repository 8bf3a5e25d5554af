/*
 * Answers HTTP requests from a table of canned responses, driven by socket signals on the event
 * loop. A connection's bytes gather in a buffer until the blank line that ends the headers;
 * answer() then counts the path, notes the user agent, and writes the response or stays silent. A
 * request body is not waited for.
 */
#include "LocalHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

LocalHttpServer::LocalHttpServer()
{
    // Port 0 lets the system pick a free port, so servers running side by side do not collide;
    // url() reads the chosen port back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // The buffer lives exactly as long as its socket, whose destruction frees it.
            auto *received = new QByteArray;
            connect(socket, &QObject::destroyed, [received] { delete received; });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
                // The headers were complete before and have been answered, so later bytes, such as
                // a body, are ignored.
                if (received->contains("\r\n\r\n"))
                    return;
                *received += socket->readAll();
                if (received->contains("\r\n\r\n"))
                    answer(socket, *received);
            });
        }
    });
}

QUrl LocalHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void LocalHttpServer::setResponse(const QString &path, const Response &response)
{
    m_routes.insert(path, response);
}

void LocalHttpServer::setJson(const QString &path, const QByteArray &json)
{
    setResponse(path, Response{200, json, {{"Content-Type", "application/json"}}, false});
}

int LocalHttpServer::totalRequests() const
{
    int total = 0;
    for (int count : m_counts)
        total += count;
    return total;
}

void LocalHttpServer::answer(QTcpSocket *socket, const QByteArray &request)
{
    const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
    // For "GET /feed?x=1 HTTP/1.1" the path is "/feed?x=1": the query is part of the route's key.
    // value() gives an empty path, not a failed index, when the line is too short.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QString path = QString::fromUtf8(requestLine.value(1));
    ++m_counts[path];
    for (const QByteArray &line : lines) {
        if (line.toLower().startsWith("user-agent:"))
            m_lastUserAgent = line.mid(line.indexOf(':') + 1).trimmed();
    }

    const Response response = m_routes.value(path, Response{404, "not found", {}, false});
    // The request has been counted by now, so a test can see that it arrived although the
    // connection stays open.
    if (response.hang)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n" + response.body;
    socket->write(out);
    // Closes only after the pending bytes have been written, so the response is not cut short.
    socket->disconnectFromHost();
}
