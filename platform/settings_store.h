#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The per-user key-value store for strings, one per process. Reads answer from memory; a write
// is visible at once and made durable by a worker thread that writes the whole store atomically,
// coalescing writes that come faster than the disk. The UI thread never touches the disk after
// the store was loaded.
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

    [[nodiscard]] std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value);

    // Blocks until every write made so far is on disk (or failed). Called at exit.
    void flush();

    // A store over its own file; the app uses the one of `instance()`. Flushes on destruction.
    explicit SettingsStore(QString path);
    ~SettingsStore() override;

private:
    void load();
    void runWriter();
    bool writeSnapshot(const Entries &snapshot);

    QString m_path;
    Entries m_entries;
    bool m_persistent = true; // false when a file we could not read could not be moved aside

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<Entries> m_pending; // the latest state not yet handed to the disk
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_writer;
};
