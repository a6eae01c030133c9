#pragma once

#include "posts/post_file.h"
#include "posts/post_summary.h"

#include <QHash>

#include <optional>

// The browser's index of the blog folder: each post's summary by its raw name, and the search
// over names, titles, tags and whole texts.
class PostIndex
{
public:
    // The summary of `post` in `folder`: read whole, or by its name only when the file is larger
    // than PostFile::maxPostBytes. Throws std::runtime_error, naming the post and the cause, when
    // it cannot be read (gone, not a regular file, not UTF-8).
    [[nodiscard]] static PostSummary read(const QString &folder, const PostFile::Entry &post);

    void insert(const PostFile::Entry &post, PostSummary summary);
    // Forgets every post but `posts`.
    void keepOnly(const QList<PostFile::Entry> &posts);
    // The summary of `post`; nullptr before it is indexed.
    [[nodiscard]] const PostSummary *find(const PostFile::Entry &post) const;
    [[nodiscard]] qsizetype size() const { return m_summaries.size(); }

    // Where `post` matches `foldedQuery` (see PostSummary::fold): nothing when it does not; an
    // empty text when its name does; else what its row says instead of its summary: the title,
    // the tags, or a short excerpt of the text around the first match.
    [[nodiscard]] std::optional<QString> match(const PostFile::Entry &post,
                                               const QString &foldedQuery) const;

private:
    QHash<QByteArray, PostSummary> m_summaries;
};
