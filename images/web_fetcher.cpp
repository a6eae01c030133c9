#include "images/web_fetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

constexpr std::chrono::milliseconds defaultStallTimeout{30000};
constexpr std::chrono::milliseconds totalTimeout{60000};
constexpr int defaultPerServer = 4;
constexpr int defaultTotal = 16;
constexpr std::chrono::milliseconds connectionCloseDelay{50};

} // namespace

WebFetcher::WebFetcher(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)),
      m_stallTimeout(defaultStallTimeout), m_perServer(defaultPerServer), m_total(defaultTotal)
{
}

void WebFetcher::setStallTimeout(std::chrono::milliseconds stall)
{
    m_stallTimeout = stall;
}

void WebFetcher::setLimits(int perServer, int total)
{
    m_perServer = std::max(1, perServer);
    m_total = std::max(1, total);
}

void WebFetcher::fetch(const QString &address, qint64 maxBytes, Done done)
{
    const QString server = serverOf(address);
    Server &queue = m_servers[server];
    if (queue.waiting.empty())
        m_serversInTurn.push_back(server);
    queue.waiting.push_back({address, maxBytes, std::move(done)});
    // Started on the next turn of the event loop, so that `done` never runs inside this call.
    if (!m_startScheduled) {
        m_startScheduled = true;
        QMetaObject::invokeMethod(this, &WebFetcher::startWaitingRequests, Qt::QueuedConnection);
    }
}

// Servers take turns: each start moves its server to the back of the line.
void WebFetcher::startWaitingRequests()
{
    m_startScheduled = false;
    while (m_underWay < m_total) {
        const QString server = nextServerWithPlace();
        if (server.isNull())
            return;
        Server &queue = m_servers[server];
        Request request = std::move(queue.waiting.front());
        queue.waiting.pop_front();
        if (!queue.waiting.empty())
            m_serversInTurn.push_back(server);
        start(server, std::move(request));
    }
}

// Takes the first server in line that may have one more request under way out of the line; a
// null string when there is none. The servers skipped are those at their limit, of which there
// are never more than the total limit allows.
QString WebFetcher::nextServerWithPlace()
{
    for (auto it = m_serversInTurn.begin(); it != m_serversInTurn.end(); ++it) {
        if (m_servers.constFind(*it)->underWay < m_perServer) {
            QString server = *it;
            m_serversInTurn.erase(it);
            return server;
        }
    }
    return {};
}

void WebFetcher::start(const QString &server, Request request)
{
    QNetworkRequest networkRequest{QUrl(request.address)};
    networkRequest.setTransferTimeout(int(m_stallTimeout.count()));
    // An idle connection kept for later would count against the limits without being seen.
    networkRequest.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, 0);
    QNetworkReply *reply = m_network->get(networkRequest);
    ++m_underWay;
    ++m_servers[server].underWay;
    const qint64 maxBytes = request.maxBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, maxBytes](qint64 received, qint64 total) {
                if (received > maxBytes || total > maxBytes)
                    reply->abort();
            });
    QTimer::singleShot(totalTimeout, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, this,
            [this, server, reply, done = std::move(request.done)] { finish(server, reply, done); });
}

// A server with more requests waiting keeps its connection for them. A connection nothing waits
// for any more is closed by the network thread a moment after the answer is handed over, so its
// place is given to the next server only after that moment.
void WebFetcher::finish(const QString &server, QNetworkReply *reply, const Done &done)
{
    reply->deleteLater();
    Server &queue = m_servers[server];
    const bool connectionKept = !queue.waiting.empty();
    if (--queue.underWay == 0 && queue.waiting.empty())
        m_servers.remove(server);
    if (connectionKept) {
        --m_underWay;
        startWaitingRequests();
    } else {
        QTimer::singleShot(connectionCloseDelay, this, [this] {
            --m_underWay;
            startWaitingRequests();
        });
    }
    if (reply->error() == QNetworkReply::NoError)
        done(reply->readAll());
    else
        done(std::nullopt);
}

QString WebFetcher::serverOf(const QString &address)
{
    const QUrl url(address);
    return url.host().toLower() + u':' +
           QString::number(url.port(
               url.scheme().compare(QLatin1StringView("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                          : 80));
}
