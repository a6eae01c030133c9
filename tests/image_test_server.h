#pragma once

#include <QBuffer>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

#include <sys/socket.h>

// An HTTP server on a loopback address for image tests and benchmarks. It answers by path:
// "/picture*" with a 40x30 PNG, "/wide*" with a 2000x100 one, "/slow*" with the picture after a
// while, "/garbage*" with bytes that are no image, "/silent*" never, paths given to `serve` with
// their bytes, and anything else with 404. It keeps connections open between requests, as web
// servers do, and counts requests and open connections.
class ImageTestServer : public QObject
{
public:
    explicit ImageTestServer(const QHostAddress &address = QHostAddress::LocalHost)
    {
        m_server.listen(address);
        connect(&m_server, &QTcpServer::newConnection, this, &ImageTestServer::accept);
    }

    // The connections still open would report their end to a server no longer there; they end
    // with it.
    ~ImageTestServer() override
    {
        for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>()) {
            socket->disconnect(this);
            tally().sockets.remove(socket);
        }
        tally().open -= m_openConnections;
    }

    [[nodiscard]] bool isListening() const { return m_server.isListening(); }

    [[nodiscard]] QString address(const QString &path) const
    {
        return QStringLiteral("http://%1:%2%3")
            .arg(m_server.serverAddress().toString())
            .arg(m_server.serverPort())
            .arg(path);
    }

    [[nodiscard]] int requests(const QString &path) const { return m_requests.value(path); }
    [[nodiscard]] int totalRequests() const { return m_totalRequests; }
    [[nodiscard]] int openConnections() const { return m_openConnections; }
    [[nodiscard]] int mostOpenConnections() const { return m_mostOpenConnections; }
    // The same over every server of the process, since the last reset.
    [[nodiscard]] static int mostOpenConnectionsOfAll() { return tally().mostOpen; }
    static void resetConnectionTally() { tally().mostOpen = tally().open; }

    // While down, every request is answered with 503.
    void setDown(bool down) { m_down = down; }
    // Every answer waits this long, its connection held open meanwhile.
    void setAnswerDelay(std::chrono::milliseconds delay) { m_answerDelay = delay; }
    // Answers are held back until this many requests wait, then all are given at once.
    void holdAnswersUntil(int waiting) { m_holdUntil = waiting; }
    void serve(const QString &path, const QByteArray &body) { m_bodies.insert(path, body); }

    static QImage picture(int width, int height, QColor color)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(color);
        return image;
    }

    static QByteArray png(const QImage &image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    static QImage servedPicture() { return picture(40, 30, Qt::red); }
    static QImage widePicture() { return picture(2000, 100, Qt::blue); }

private:
    struct Tally {
        int open = 0;
        int mostOpen = 0;
        QSet<QTcpSocket *> sockets; // open, of every server
    };

    static Tally &tally()
    {
        static Tally all;
        return all;
    }

    struct Answer {
        QPointer<QTcpSocket> socket;
        QByteArray response;
    };

    // A client that closes one connection and opens another makes both known to the event loop at
    // once, in either order: the closed ones are ended first, so that the count is true.
    void accept()
    {
        endClosedConnections();
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            m_mostOpenConnections = std::max(m_mostOpenConnections, ++m_openConnections);
            tally().mostOpen = std::max(tally().mostOpen, ++tally().open);
            tally().sockets.insert(socket);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --m_openConnections;
                --tally().open;
                tally().sockets.remove(socket);
                m_unread.remove(socket);
                socket->deleteLater();
            });
        }
    }

    static void endClosedConnections()
    {
        for (QTcpSocket *socket : QSet<QTcpSocket *>(tally().sockets)) {
            char next;
            if (::recv(int(socket->socketDescriptor()), &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
                socket->abort();
        }
    }

    // Requests may come one after another on one connection.
    void read(QTcpSocket *socket)
    {
        QByteArray &pending = m_unread[socket];
        pending += socket->readAll();
        qsizetype end;
        while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray request = pending.left(end);
            pending.remove(0, end + 4);
            if (request.startsWith("GET "))
                answer(socket, QString::fromLatin1(request.split(' ').value(1)));
        }
    }

    void answer(QTcpSocket *socket, const QString &path)
    {
        ++m_requests[path];
        ++m_totalRequests;
        if (path.startsWith(QStringLiteral("/silent")))
            return;
        const QByteArray response = responseFor(path);
        const std::chrono::milliseconds delay = path.startsWith(QStringLiteral("/slow"))
                                                    ? std::chrono::milliseconds(800)
                                                    : m_answerDelay;
        m_held.push_back({socket, response});
        if (int(m_held.size()) < m_holdUntil)
            return;
        for (const Answer &held : std::exchange(m_held, {})) {
            if (held.socket)
                QTimer::singleShot(delay, held.socket,
                                   [held] { held.socket->write(held.response); });
        }
    }

    QByteArray responseFor(const QString &path) const
    {
        if (m_down)
            return status("503 Service Unavailable");
        if (m_bodies.contains(path))
            return ok(m_bodies.value(path));
        if (path.startsWith(QStringLiteral("/picture")) || path.startsWith(QStringLiteral("/slow")))
            return ok(png(servedPicture()));
        if (path.startsWith(QStringLiteral("/wide")))
            return ok(png(widePicture()));
        if (path.startsWith(QStringLiteral("/garbage")))
            return ok(QByteArray(5000, '\x5a'));
        return status("404 Not Found");
    }

    static QByteArray ok(const QByteArray &body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    static QByteArray status(const QByteArray &line)
    {
        return "HTTP/1.1 " + line + "\r\nContent-Length: 0\r\n\r\n";
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_unread;
    QHash<QString, QByteArray> m_bodies;
    QHash<QString, int> m_requests;
    std::vector<Answer> m_held;
    int m_totalRequests = 0;
    int m_openConnections = 0;
    int m_mostOpenConnections = 0;
    int m_holdUntil = 0;
    bool m_down = false;
    std::chrono::milliseconds m_answerDelay{0};
};
