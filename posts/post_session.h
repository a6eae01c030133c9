#pragma once

#include "posts/open_post.h"

#include <QObject>

#include <optional>

class QFileSystemWatcher;
class SettingsStore;

// Which post the text being edited belongs to, and whether it is saved: whether the text equals
// what was last opened or saved, and the file is still as it was then. Remembered under
// `kest_post` across runs; forgotten when the blog folder changes.
class PostSession : public QObject
{
    Q_OBJECT

public:
    explicit PostSession(QObject *parent = nullptr);

    // Takes up the post the last run remembered, given the draft restored with it.
    void restore(SettingsStore &store, const QString &draft);

    [[nodiscard]] const std::optional<OpenPost> &post() const { return m_post; }
    // Whether `text` is saved: equal to the text last opened or saved (a new draft counts as
    // saved only while empty), and the post's file unchanged since.
    [[nodiscard]] bool isSaved(const QString &text) const;
    // Whether the file changed on disk (replaced, removed) since it was opened or last saved.
    [[nodiscard]] bool fileChangedOnDisk() const;

    // The text came from, or went to, `fileName` in `folder`, whose file now has `stamp` and
    // `lineEndings`.
    void remember(const QString &folder, const QString &fileName, PostFile::Stamp stamp,
                  const QString &text,
                  PostFile::LineEndings lineEndings = PostFile::LineEndings::lf);
    // The text belongs to no post any more.
    void forget();

signals:
    void changed();

private:
    void takeFolderSetting(SettingsStore &store);
    void persist();
    void watchFile();
    void checkFile();

    std::optional<OpenPost> m_post;
    std::optional<QString> m_baseline; // the text as last opened or saved, when known
    bool m_fileAsStamped = true;
    QFileSystemWatcher *m_watcher;
};
