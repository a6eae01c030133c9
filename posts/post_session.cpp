#include "posts/post_session.h"

#include "base/settings_store.h"

#include <QFileSystemWatcher>

namespace {
const QString postKey = QStringLiteral("kest_post");
const QString pathKey = QStringLiteral("kest_path");
} // namespace

PostSession::PostSession(QObject *parent)
    : QObject(parent), m_baseline(QString()), m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &PostSession::checkFile);
}

void PostSession::restore(SettingsStore &store, const QString &draft)
{
    connect(&store, &SettingsStore::valueSet, this, [this, &store](const QString &key) {
        if (key == pathKey)
            takeFolderSetting(store);
    });
    m_post = OpenPost::fromSetting(store.value(postKey).value_or(QString()));
    // Only the text's digest was kept; the restored draft is the saved text if it matches.
    m_baseline.reset();
    if (!m_post)
        m_baseline = QString();
    else if (OpenPost::digestOf(draft) == m_post->textDigest)
        m_baseline = draft;
    takeFolderSetting(store);
    watchFile();
    m_fileAsStamped = !fileChangedOnDisk();
    emit changed();
}

bool PostSession::isSaved(const QString &text) const
{
    return m_baseline && *m_baseline == text && m_fileAsStamped;
}

bool PostSession::fileChangedOnDisk() const
{
    return m_post && PostFile::stamp(m_post->path()) != m_post->stamp;
}

void PostSession::remember(const QString &folder, const QString &fileName, PostFile::Stamp stamp,
                           const QString &text, PostFile::LineEndings lineEndings)
{
    m_post = OpenPost{folder, fileName, stamp, OpenPost::digestOf(text), lineEndings};
    m_baseline = text;
    m_fileAsStamped = true;
    persist();
    watchFile();
    emit changed();
}

void PostSession::forget()
{
    if (!m_post && m_baseline == QString())
        return;
    m_post.reset();
    m_baseline = QString();
    m_fileAsStamped = true;
    persist();
    watchFile();
    emit changed();
}

// A post belongs to the folder it was opened from; another folder is another blog.
void PostSession::takeFolderSetting(SettingsStore &store)
{
    if (m_post && store.value(pathKey) != m_post->folder)
        forget();
}

void PostSession::persist()
{
    SettingsStore::obtain(this, [post = m_post](SettingsStore &store) {
        store.setValue(postKey, post ? post->toSetting() : QString());
    });
}

void PostSession::watchFile()
{
    if (const QStringList watched = m_watcher->files(); !watched.isEmpty())
        m_watcher->removePaths(watched);
    if (m_post)
        m_watcher->addPath(m_post->path());
}

// A save replaces the file, so the watch ends with every change; it is taken up again as long as
// a file is there.
void PostSession::checkFile()
{
    if (!m_post)
        return;
    const bool asStamped = !fileChangedOnDisk();
    if (m_watcher->files().isEmpty())
        m_watcher->addPath(m_post->path());
    if (asStamped == m_fileAsStamped)
        return;
    m_fileAsStamped = asStamped;
    emit changed();
}
