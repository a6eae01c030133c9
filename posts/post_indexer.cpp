/*
 * Runs one pass over the blog folder at a time. update() prunes the index and fills the queue;
 * runNextBatch() takes a batch off its front, has readBatch() read it in a background task, and
 * merges the result in the callback, which calls runNextBatch() again until the queue is empty.
 * The task works on copies of the folder, the posts and their known stamps, and never touches the
 * members.
 */
#include "posts/post_indexer.h"

#include "base/background_task.h"
#include "base/report_unhandled.h"

namespace {

// The first batch is small, so that the first rows show their titles at once.
constexpr qsizetype firstBatchSize = 32;
constexpr qsizetype batchSize = 256;

struct Batch {
    QList<QPair<PostFile::Entry, PostSummary>> read;
    QStringList failures;
};

// Reads the posts of `posts` whose file is not as `known` says.
Batch readBatch(const QString &folder, const QList<PostFile::Entry> &posts,
                const QList<std::optional<PostFile::Stamp>> &known)
{
    Batch batch;
    for (qsizetype i = 0; i < posts.size(); ++i) {
        // A vanished file has no stamp, which differs from the known one, so it goes on to the
        // read and ends among the failures.
        if (known.at(i) && PostFile::stamp(folder, posts.at(i)) == known.at(i))
            continue;
        // Caught per post, so that one unreadable file does not cost the batch its other
        // summaries.
        try {
            batch.read.append({posts.at(i), PostIndex::read(folder, posts.at(i))});
        } catch (const std::exception &failure) {
            batch.failures << QString::fromUtf8(failure.what());
        }
    }
    return batch;
}

} // namespace

PostIndexer::PostIndexer(QObject *parent) : QObject(parent)
{
}

void PostIndexer::update(const QString &folder, const QList<PostFile::Entry> &posts)
{
    if (m_running) {
        // Only the latest list is kept: a further call during the same pass replaces it.
        m_waiting = posts;
        return;
    }
    m_folder = folder;
    m_index.keepOnly(posts);
    m_queue = posts;
    m_running = true;
    m_batches = 0;
    runNextBatch();
}

void PostIndexer::runNextBatch()
{
    if (m_queue.isEmpty()) {
        m_running = false;
        if (m_waiting) {
            // m_running is already false and m_waiting is emptied first, so this call starts a
            // pass instead of queueing itself again; finished() waits for that pass.
            update(m_folder, *std::exchange(m_waiting, std::nullopt));
            return;
        }
        emit finished();
        return;
    }
    // 300 posts are read as 32, 256 and 12.
    const QList<PostFile::Entry> posts =
        m_queue.first(std::min(m_queue.size(), m_batches++ == 0 ? firstBatchSize : batchSize));
    m_queue.remove(0, posts.size());
    QList<std::optional<PostFile::Stamp>> known;
    // `known` runs parallel to `posts`: readBatch() pairs them by position.
    for (const PostFile::Entry &post : posts) {
        const PostSummary *summary = m_index.find(post);
        known << (summary ? std::optional(summary->stamp) : std::nullopt);
    }
    BackgroundTask::run<Batch>(
        this, [folder = m_folder, posts, known] { return readBatch(folder, posts, known); },
        [this](const BackgroundTask::Outcome<Batch> &outcome) {
            if (!outcome.result) {
                reportUnhandled(outcome.failure);
            } else {
                for (const QString &failure : outcome.result->failures)
                    reportUnhandled(failure);
                QList<PostFile::Entry> added;
                for (const auto &[post, summary] : outcome.result->read) {
                    m_index.insert(post, summary);
                    added << post;
                }
                if (!added.isEmpty())
                    emit indexed(added);
            }
            // Goes on after a failed batch too; its posts have already left the queue.
            runNextBatch();
        });
}
