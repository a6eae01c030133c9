#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

// One running instance per settings file: two processes that each rewrite the whole file would
// lose one's draft without a word. The first to claim the file holds a lock beside it and listens;
// a later claim asks that instance to come to the front and steps back. The lock of a process that
// is gone is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &settingsPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is to run: it holds the settings file now, or the lock cannot be made
    // there at all (then nothing guards it, and standard error says so). False when another live
    // process holds it: that one was asked to come to the front, or did not answer in time.
    [[nodiscard]] bool claim();

signals:
    // A later start asked this instance to come to the front.
    void activationRequested();

private:
    void listen();
    [[nodiscard]] bool askHolderToActivate() const;

    QString m_serverName;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
};
