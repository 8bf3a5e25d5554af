#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

// A small HTTP/1.1 server on 127.0.0.1 for tests: each path answers as set
// (404 otherwise), one request per connection, and every request is counted.
class LocalHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Read the request and never answer.
        bool hang = false;
    };

    LocalHttpServer();
    bool isListening() const { return m_server.isListening(); }
    QUrl url(const QString &path) const;
    void setResponse(const QString &path, const Response &response);
    void setJson(const QString &path, const QByteArray &json);
    int requestCount(const QString &path) const { return m_counts.value(path); }
    int totalRequests() const;
    QByteArray lastUserAgent() const { return m_lastUserAgent; }

private:
    void answer(class QTcpSocket *socket, const QByteArray &request);

    QTcpServer m_server;
    QHash<QString, Response> m_routes;
    QHash<QString, int> m_counts;
    QByteArray m_lastUserAgent;
};
