/*
 * Keeps string settings in memory and saves them as one JSON object from a worker thread. Loading
 * happens in the constructor before the worker starts. After that, setValue updates the memory and
 * leaves a full copy in a one-place slot, which the worker empties and writes. The mutex guards
 * that slot and the two flags, not the entries themselves, so value and setValue must be called
 * from one thread.
 */
#include "settings_store.h"

#include "report_unhandled.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace {

QString &configuredPath()
{
    static QString path;
    return path;
}

std::optional<SettingsStore::Entries> parseEntries(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    SettingsStore::Entries entries;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A value of another type is not ours to interpret; readers treat it as absent.
        if (it.value().isString())
            entries.insert(it.key(), it.value().toString());
    }
    return entries;
}

QByteArray serialize(const SettingsStore::Entries &entries)
{
    QJsonObject object;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        object.insert(it.key(), it.value());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

void SettingsStore::useFile(const QString &path)
{
    configuredPath() = path;
}

QString SettingsStore::filePath()
{
    if (!configuredPath().isEmpty())
        return configuredPath();
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/settings.json");
}

void SettingsStore::obtain(QObject *context, std::function<void(SettingsStore &)> ready)
{
    // Even a zero delay waits for the event loop, so the callback never runs inside obtain. The
    // context also decides the thread it runs on.
    QTimer::singleShot(0, context, [ready = std::move(ready)] { ready(instance()); });
}

SettingsStore &SettingsStore::instance()
{
    static SettingsStore *store = [] {
        auto *created = new SettingsStore(filePath());
        // Flush while the application object still exists, before statics are torn down.
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, created, &SettingsStore::flush);
        // Deleting the store stops and joins the worker, which also covers a process that has no
        // application object.
        std::atexit([] { delete store; });
        return created;
    }();
    return *store;
}

SettingsStore::SettingsStore(QString path) : m_path(std::move(path))
{
    load();
    m_writer = std::thread([this] { runWriter(); });
}

SettingsStore::~SettingsStore()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so the worker cannot miss it between testing its condition and going
        // to sleep.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_writer.join();
}

void SettingsStore::load()
{
    QFile file(m_path);
    if (!file.exists())
        return;
    // Stays empty both when opening fails and when parsing fails, so both cases take the path that
    // moves the file aside. An empty file counts as unreadable too.
    std::optional<Entries> entries;
    if (file.open(QIODevice::ReadOnly))
        entries = parseEntries(file.readAll());
    // An open file cannot be renamed on some platforms.
    file.close();
    if (entries) {
        m_entries = std::move(*entries);
        return;
    }
    // Keep what we could not read for the user to recover, and start empty.
    const QString aside = m_path + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (QFile::rename(m_path, aside)) {
        reportUnhandled(QStringLiteral("settings file could not be read; kept as ") + aside);
        return;
    }
    // With saving off, later changes live in memory only and the unreadable file is never
    // overwritten.
    m_persistent = false;
    reportUnhandled(QStringLiteral("settings file could not be read nor moved aside; changes "
                                   "will not be saved: ") +
                    m_path);
}

std::optional<QString> SettingsStore::value(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

void SettingsStore::setValue(const QString &key, const QString &value)
{
    m_entries.insert(key, value);
    if (!m_persistent)
        return;
    {
        std::lock_guard lock(m_mutex);
        // Replaces a snapshot the worker has not taken yet. If b and then c are set while a is
        // being written, the next write holds all three.
        m_pending = m_entries; // shares the strings; the worker copies nothing it does not write
    }
    m_wake.notify_one();
}

void SettingsStore::flush()
{
    std::unique_lock lock(m_mutex);
    // Both conditions are needed: the slot is already empty while its snapshot is still being
    // written.
    m_idle.wait(lock, [this] { return !m_pending && !m_writing; });
}

void SettingsStore::runWriter()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_stopping; });
        // Pending work is looked at before stopping, so a last change is still written when the
        // store is destroyed.
        if (!m_pending)
            return;
        Entries snapshot = std::move(*m_pending);
        // A moved-from optional still holds a value; without the reset the loop would go on to
        // write again.
        m_pending.reset();
        m_writing = true;
        // Unlocked during the disk work so that setValue never waits for it.
        lock.unlock();
        writeSnapshot(snapshot);
        snapshot.clear(); // drop our references while not holding the lock
        lock.lock();
        m_writing = false;
        m_idle.notify_all();
    }
}

bool SettingsStore::writeSnapshot(const Entries &snapshot)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    // The old file stays in place until commit succeeds. A failed snapshot is not retried, but the
    // next change writes the whole store again.
    if (file.open(QIODevice::WriteOnly) && file.write(serialize(snapshot)) >= 0 && file.commit())
        return true;
    reportUnhandled(QStringLiteral("settings could not be written to ") + m_path +
                    QStringLiteral(": ") + file.errorString());
    return false;
}
