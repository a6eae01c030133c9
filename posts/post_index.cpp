#include "posts/post_index.h"

#include <stdexcept>

namespace {

constexpr qsizetype excerptBefore = 12;
constexpr qsizetype excerptAfter = 48;

// The text around `at` from its own line on, on one line, marked where it was cut.
QString excerpt(const QString &text, qsizetype at)
{
    at = std::min(at, text.size());
    const qsizetype lineBegin = at == 0 ? 0 : text.lastIndexOf(u'\n', at - 1) + 1;
    const qsizetype begin = std::max(lineBegin, at - excerptBefore);
    const qsizetype end = std::min(text.size(), at + excerptAfter);
    QString shown = text.mid(begin, end - begin).simplified();
    if (begin > lineBegin)
        shown.prepend(QChar(0x2026));
    if (end < text.size())
        shown.append(QChar(0x2026));
    return shown;
}

// Where `needle` first occurs in `text`, or -1. Qt's own search hashes every position for a short
// needle; looking for its first character is vectorised, and in a folded blog text most
// characters are not it, so a keystroke searches the whole blog at memory speed.
qsizetype firstOccurrence(QStringView text, QStringView needle)
{
    const QChar first = needle.front();
    const QStringView rest = needle.sliced(1);
    for (qsizetype at = text.indexOf(first); at >= 0 && at + needle.size() <= text.size();
         at = text.indexOf(first, at + 1)) {
        if (text.sliced(at + 1, rest.size()) == rest)
            return at;
    }
    return -1;
}

} // namespace

PostSummary PostIndex::read(const QString &folder, const PostFile::Entry &post)
{
    try {
        const auto stamp = PostFile::stamp(folder, post);
        if (stamp && stamp->size > PostFile::maxPostBytes)
            return PostSummary::unread(*stamp);
        const PostFile::Post read = PostFile::read(folder, post);
        return PostSummary::of(read.text, read.stamp);
    } catch (const std::runtime_error &failure) {
        throw std::runtime_error(QStringLiteral("cannot index %1: %2")
                                     .arg(post.name, QString::fromUtf8(failure.what()))
                                     .toStdString());
    }
}

void PostIndex::insert(const PostFile::Entry &post, PostSummary summary)
{
    m_summaries.insert(post.rawName, std::move(summary));
}

void PostIndex::keepOnly(const QList<PostFile::Entry> &posts)
{
    QHash<QByteArray, PostSummary> kept;
    for (const PostFile::Entry &post : posts) {
        if (const auto found = m_summaries.constFind(post.rawName); found != m_summaries.cend())
            kept.insert(post.rawName, *found);
    }
    m_summaries = std::move(kept);
}

const PostSummary *PostIndex::find(const PostFile::Entry &post) const
{
    const auto found = m_summaries.constFind(post.rawName);
    return found == m_summaries.cend() ? nullptr : &*found;
}

std::optional<QString> PostIndex::match(const PostFile::Entry &post,
                                        const QString &foldedQuery) const
{
    if (foldedQuery.isEmpty() || PostSummary::fold(post.name).contains(foldedQuery))
        return QString();
    const PostSummary *summary = find(post);
    if (!summary)
        return std::nullopt;
    if (summary->foldedTitle.contains(foldedQuery))
        return QStringLiteral("标题：") + summary->title;
    if (summary->foldedTags.contains(foldedQuery))
        return QStringLiteral("标签：") + summary->tags;
    const qsizetype at = firstOccurrence(summary->foldedText, foldedQuery);
    if (at < 0)
        return std::nullopt;
    return QStringLiteral("正文：") + excerpt(summary->text, at);
}
