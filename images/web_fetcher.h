#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches web resources with a bound on the work at any one time: at most a few requests per
// server and a small number in all are under way, the rest wait in order of asking. A post naming
// thousands of servers thus never holds thousands of connections, and no server gets more than a
// few requests at once. A connection is closed as soon as no request is waiting for its server.
class WebFetcher : public QObject
{
    Q_OBJECT

public:
    // Hands the body of a successful answer, or nothing for any failure.
    using Done = std::function<void(const std::optional<QByteArray> &body)>;

    explicit WebFetcher(QObject *parent = nullptr);

    // Fetches `address` (http or https) once a place is free; `done` is called on this thread,
    // never from within this call. An answer larger than `maxBytes` is a failure.
    void fetch(const QString &address, qint64 maxBytes, Done done);

    // A request that transfers nothing for this long fails; so does one that takes more than a
    // minute in all, so that a server trickling its answer cannot hold a place for ever.
    void setStallTimeout(std::chrono::milliseconds stall);
    // At most `perServer` requests to one server (host and port) and `total` in all at once.
    void setLimits(int perServer, int total);

private:
    struct Request {
        QString address;
        qint64 maxBytes;
        Done done;
    };
    struct Server {
        std::deque<Request> waiting;
        int underWay = 0;
    };

    void startWaitingRequests();
    [[nodiscard]] QString nextServerWithPlace();
    void start(const QString &server, Request request);
    void finish(const QString &server, QNetworkReply *reply, const Done &done);
    [[nodiscard]] static QString serverOf(const QString &address);

    QNetworkAccessManager *m_network;
    std::chrono::milliseconds m_stallTimeout;
    int m_perServer;
    int m_total;
    int m_underWay = 0;
    bool m_startScheduled = false;
    QHash<QString, Server> m_servers;    // only those with requests waiting or under way
    std::deque<QString> m_serversInTurn; // those with requests waiting, each once, next first
};
