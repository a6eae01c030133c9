#include "base/settings_store.h"

#include "base/atomic_file.h"
#include "base/json_strings.h"
#include "base/report_unhandled.h"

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

#include <algorithm>
#include <utility>

namespace {

QString &configuredPath()
{
    static QString path;
    return path;
}

} // namespace

std::optional<SettingsStore::Contents> SettingsStore::parse(const QByteArray &bytes)
{
    // The file as the app writes it, an object of strings, is read at memory speed; anything else
    // goes through Qt's reader.
    if (std::optional<Entries> strings = JsonStrings::readObject(bytes))
        return Contents{std::move(*strings), {}};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    Contents contents;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A value of another type is not ours to interpret; readers treat it as absent.
        if (it.value().isString())
            contents.strings.insert(it.key(), it.value().toString());
        else
            contents.others.insert(it.key(), it.value());
    }
    return contents;
}

// The strings are written by hand rather than through a QJsonDocument, which holds a copy of each
// string in another form and makes the file's text in a buffer grown by doubling: for a draft of
// megabytes that was several fresh allocations of its size, and their pages, on every save. `out`
// is reused from save to save.
void SettingsStore::serialize(const Contents &contents, QByteArray &out)
{
    out.resize(0); // keeps the capacity of the last save
    out.append(QJsonDocument(contents.others).toJson(QJsonDocument::Compact));
    out.chop(1); // the closing brace: the strings go after the values of other types
    QStringList keys = contents.strings.keys();
    keys.sort();
    for (const QString &key : keys) {
        if (out.size() > 1)
            out.append(',');
        JsonStrings::append(out, key);
        out.append(':');
        JsonStrings::append(out, contents.strings.value(key));
    }
    out.append('}');
}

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
    QTimer::singleShot(0, context, [ready = std::move(ready)] { ready(instance()); });
}

SettingsStore &SettingsStore::instance()
{
    static SettingsStore *store = [] {
        auto *created = new SettingsStore(filePath());
        // Flush while the application object still exists, before statics are torn down.
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, created, &SettingsStore::flush);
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
    flush();
    {
        std::lock_guard lock(m_mutex);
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
    std::optional<Contents> contents;
    if (file.open(QIODevice::ReadOnly))
        contents = parse(file.readAll());
    file.close();
    if (contents) {
        m_contents = std::move(*contents);
        return;
    }
    // Keep what we could not read for the user to recover, and start empty.
    const QString aside = m_path + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (QFile::rename(m_path, aside)) {
        reportUnhandled(QStringLiteral("settings file could not be read; kept as ") + aside);
        m_unreadableKeptAs = aside;
        return;
    }
    m_persistent = false;
    reportUnhandled(QStringLiteral("settings file could not be read nor moved aside; changes "
                                   "will not be saved: ") +
                    m_path);
}

std::optional<QString> SettingsStore::takeUnreadableFileKeptAs()
{
    return std::exchange(m_unreadableKeptAs, std::nullopt);
}

std::optional<QString> SettingsStore::value(const QString &key) const
{
    const auto it = m_contents.strings.constFind(key);
    if (it == m_contents.strings.constEnd())
        return std::nullopt;
    return *it;
}

void SettingsStore::setValue(const QString &key, const QString &value)
{
    m_contents.strings.insert(key, value);
    m_contents.others.remove(key);
    if (m_persistent) {
        {
            std::lock_guard lock(m_mutex);
            m_pending =
                m_contents; // shares the strings; the worker copies nothing it does not write
            m_gaveUp = false;
        }
        m_wake.notify_one();
    }
    emit valueSet(key);
}

void SettingsStore::flush()
{
    std::unique_lock lock(m_mutex);
    if (isDurable() || m_gaveUp)
        return;
    // The attempt after the one under way, if any, is the last one waited for.
    const quint64 lastAttempt = m_attemptsStarted + 1;
    m_attemptNow = true;
    m_wake.notify_one();
    m_idle.wait(lock, [&] { return isDurable() || m_attemptsFinished >= lastAttempt; });
    if (isDurable())
        return;
    m_gaveUp = true;
    reportUnhandled(QStringLiteral("settings could not be written to ") + m_path +
                    QStringLiteral("; giving up on the latest changes: ") + m_lastFailure);
}

void SettingsStore::runWriter()
{
    using namespace std::chrono_literals;
    constexpr std::chrono::milliseconds firstBackoff = 1s;
    constexpr std::chrono::milliseconds longestBackoff = 60s;
    constexpr int pacingPerWrite = 3;
    constexpr std::chrono::milliseconds longestPacing = 250ms;
    // How long to wait after a failure before trying again; 0 while writes succeed.
    std::chrono::milliseconds backoff = 0ms;
    // A write of a long draft takes a core for a while: it waits a few times as long first, so that
    // it falls between two keys rather than on the one that made it, and takes in the keys that
    // come meanwhile. A small store is written at once.
    std::chrono::milliseconds pacing = 0ms;
    std::unique_lock lock(m_mutex);
    while (waitForNextAttempt(lock, backoff, pacing)) {
        Contents snapshot = std::move(*m_pending);
        m_pending.reset();
        m_writing = true;
        m_attemptNow = false;
        ++m_attemptsStarted;
        lock.unlock();
        const auto started = std::chrono::steady_clock::now();
        std::optional<QString> failure = writeSnapshot(snapshot);
        pacing = std::min(longestPacing,
                          pacingPerWrite * std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started));
        if (!failure)
            snapshot = {}; // drop our references while not holding the lock
        lock.lock();
        m_writing = false;
        ++m_attemptsFinished;
        if (failure) {
            if (backoff == 0ms)
                reportFailure(*failure);
            backoff = std::clamp(backoff * 2, firstBackoff, longestBackoff);
            m_lastFailure = *failure;
            if (!m_pending) // a newer state replaces this one at the next attempt
                m_pending = std::move(snapshot);
        } else {
            backoff = 0ms;
            m_gaveUp = false;
        }
        m_idle.notify_all();
    }
}

bool SettingsStore::waitForNextAttempt(std::unique_lock<std::mutex> &lock,
                                       std::chrono::milliseconds backoff,
                                       std::chrono::milliseconds pacing)
{
    const auto cutShort = [this] { return m_attemptNow || m_stopping; };
    if (backoff.count() == 0) {
        m_wake.wait(lock, [this] { return m_pending || m_stopping; });
        m_wake.wait_for(lock, pacing, cutShort);
    } else {
        m_wake.wait_for(lock, backoff, cutShort);
    }
    return !m_stopping && m_pending;
}

std::optional<QString> SettingsStore::writeSnapshot(const Contents &snapshot)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    serialize(snapshot, m_fileBytes);
    return AtomicFile::replace(m_path, m_fileBytes);
}

void SettingsStore::reportFailure(const QString &reason)
{
    reportUnhandled(QStringLiteral("settings could not be written to ") + m_path +
                    QStringLiteral(" (will try again): ") + reason);
    QMetaObject::invokeMethod(
        this, [this, reason] { emit saveFailed(reason); }, Qt::QueuedConnection);
}
