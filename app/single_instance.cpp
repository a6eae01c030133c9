#include "app/single_instance.h"

#include "base/report_unhandled.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

// How long a later start keeps trying to reach the holder, which may be just starting or ending.
constexpr int handOverMilliseconds = 5000;
// One try at the lock waits at most this long, so the tries are spaced without a sleep of their
// own.
constexpr int lockTryMilliseconds = 100;

// Named by the settings file, so a test's store in a temporary folder never meets the user's app.
QString serverNameFor(const QString &settingsPath)
{
    const QByteArray digest = QCryptographicHash::hash(
        QFileInfo(settingsPath).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("tarn-kest-") + QString::fromLatin1(digest.toHex().left(32));
}

} // namespace

SingleInstance::SingleInstance(const QString &settingsPath, QObject *parent)
    : QObject(parent), m_serverName(serverNameFor(settingsPath)),
      m_lock(settingsPath + QStringLiteral(".lock"))
{
    // Held for the whole run: only a process that is gone leaves a stale lock, never age.
    m_lock.setStaleLockTime(0);
    QDir().mkpath(QFileInfo(settingsPath).absolutePath());
}

// The server closes before the lock is let go: closing removes the server's name, which by then
// could belong to a start that took the lock over.
SingleInstance::~SingleInstance()
{
    delete m_server;
}

bool SingleInstance::claim()
{
    const QDeadlineTimer deadline(handOverMilliseconds);
    do {
        if (m_lock.tryLock(lockTryMilliseconds)) {
            listen();
            return true;
        }
        if (m_lock.error() != QLockFile::LockFailedError) {
            reportUnhandled(QStringLiteral("cannot lock the settings file; another start would "
                                           "not be noticed: ") +
                            m_lock.fileName());
            return true;
        }
        // The holder may not listen yet, or may be ending: then the lock is free at the next try.
        if (askHolderToActivate())
            return false;
    } while (!deadline.hasExpired());
    reportUnhandled(QStringLiteral("the running instance did not answer; not starting a second "
                                   "one on ") +
                    m_lock.fileName());
    return false;
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a server of this name is left over from a process that is gone.
    QLocalServer::removeServer(m_serverName);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *caller = m_server->nextPendingConnection()) {
            caller->disconnectFromServer();
            caller->deleteLater();
            emit activationRequested();
        }
    });
    if (!m_server->listen(m_serverName))
        reportUnhandled(QStringLiteral("a later start cannot reach this instance: ") +
                        m_server->errorString());
}

bool SingleInstance::askHolderToActivate() const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    return socket.waitForConnected(lockTryMilliseconds);
}
