#pragma once

#include "posts/post_index.h"

#include <QObject>

// Keeps the browser's index of the blog folder up to date off the UI thread: reads the posts it
// does not know, or whose file changed, in small batches, so that rows gain their titles as the
// batches come and nothing waits for the whole folder. A post that cannot be read is named in
// one line on standard error and left out.
class PostIndexer : public QObject
{
    Q_OBJECT

public:
    explicit PostIndexer(QObject *parent = nullptr);

    [[nodiscard]] const PostIndex &index() const { return m_index; }
    // Brings the index in line with `posts` of `folder`; a call while a pass runs is taken up by
    // one more pass after it.
    void update(const QString &folder, const QList<PostFile::Entry> &posts);

signals:
    // The summaries of `posts` are new in the index.
    void indexed(const QList<PostFile::Entry> &posts);
    // The index holds every post it could read of the last update.
    void finished();

private:
    void runNextBatch();

    PostIndex m_index;
    QString m_folder;
    QList<PostFile::Entry> m_queue;
    std::optional<QList<PostFile::Entry>> m_waiting; // the posts of an update during a pass
    bool m_running = false;
    int m_batches = 0;
};
