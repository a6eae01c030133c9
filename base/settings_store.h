#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The per-user key-value store for strings, one per process. Reads answer from memory; a write
// is visible at once and made durable by a worker thread that writes the whole store atomically,
// coalescing writes that come faster than the disk. The UI thread never touches the disk after
// the store was loaded. When the disk refuses a write (full, or a file size limit), the file on
// disk stays as it was, the store keeps its entries in memory and tries again later, waiting
// longer after each failure, with whatever is newest by then. Values that are not strings belong
// to someone else: they read as absent and are written back exactly as read, until the app sets
// their key.
class SettingsStore : public QObject
{
    Q_OBJECT

public:
    using Entries = QHash<QString, QString>;

    // The file the process's store uses; call before the store is first obtained (tests point
    // it into a temporary folder). Defaults to settings.json in the app's config folder.
    static void useFile(const QString &path);
    [[nodiscard]] static QString filePath();

    // Hands the store to `ready` on a later turn of the event loop; nothing happens when
    // `context` is gone by then.
    static void obtain(QObject *context, std::function<void(SettingsStore &)> ready);
    // The store itself, loading it on first use.
    [[nodiscard]] static SettingsStore &instance();

    // Where a settings file that could not be read was kept when the store was loaded; answered
    // once, so the user is told once.
    [[nodiscard]] std::optional<QString> takeUnreadableFileKeptAs();

    [[nodiscard]] std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value);

    // Blocks until every write made so far is on disk. While the disk refuses writes, it makes
    // one last attempt and gives up with one line on standard error rather than waiting for
    // ever; it then returns at once until a new write or a success. Called at exit.
    void flush();

    // A store over its own file; the app uses the one of `instance()`. Flushes on destruction.
    explicit SettingsStore(QString path);
    ~SettingsStore() override;

signals:
    // `key` was set (perhaps to the value it had); emitted by setValue, on the caller's thread.
    void valueSet(const QString &key);
    // The disk refused to take the entries, for `reason` ("磁盘空间不足", "文件过大" or the
    // system's description). Emitted on the store's thread, once when writes start failing; again
    // only after a write succeeded and a later one failed.
    void saveFailed(const QString &reason);

private:
    // Everything the file holds: the strings the app reads, and the values of other types.
    struct Contents {
        Entries strings;
        QJsonObject others;
    };

    [[nodiscard]] static std::optional<Contents> parse(const QByteArray &bytes);
    static void serialize(const Contents &contents, QByteArray &out);
    void load();
    void runWriter();
    // Waits until there is something to write and it is time to write it; false once stopping.
    // A write waits `pacing` first, for more changes to come and go with it.
    bool waitForNextAttempt(std::unique_lock<std::mutex> &lock, std::chrono::milliseconds backoff,
                            std::chrono::milliseconds pacing);
    std::optional<QString> writeSnapshot(const Contents &snapshot);
    void reportFailure(const QString &reason);
    [[nodiscard]] bool isDurable() const { return !m_pending && !m_writing; }

    QString m_path;
    Contents m_contents;
    bool m_persistent = true; // false when a file we could not read could not be moved aside
    std::optional<QString> m_unreadableKeptAs;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<Contents> m_pending; // the latest state not yet on disk, and not being written
    bool m_writing = false;
    bool m_stopping = false;
    bool m_attemptNow = false; // a flush cuts the wait before a write short
    bool m_gaveUp = false;     // a flush gave up on what is pending; nothing newer came since
    quint64 m_attemptsStarted = 0;
    quint64 m_attemptsFinished = 0;
    QString m_lastFailure;
    QByteArray m_fileBytes; // the writer's: the file's bytes, built in the last save's buffer
    std::thread m_writer;
};
