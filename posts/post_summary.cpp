/*
 * Builds a post's searchable summary from its text and its file's stamp. The full summary starts
 * from the name-only one, so the file's day stands until a valid written date replaces it. Title
 * and tags have fallbacks too, and the folded copies are made last, from the final values.
 */
#include "posts/post_summary.h"

#include "markdown/front_matter.h"

#include <QDateTime>
#include <QStringList>

namespace {

// Integer division turns nanoseconds into milliseconds, so 1999999 ns counts as 1 ms; the day is
// then taken in local time.
QDate dateOfFile(qint64 modifiedNs)
{
    return QDateTime::fromMSecsSinceEpoch(modifiedNs / 1000000).date();
}

// A front matter date ("2026-12-01", "2026-12-01T10:00:00Z", "2026-12-01 10:00:00") as its day.
QDate dateOf(const QString &written)
{
    // Only the first ten characters are parsed, so a written time or zone never shifts the day;
    // text that is no ISO date gives an invalid QDate.
    return QDate::fromString(written.left(10), Qt::ISODate);
}

bool isFence(QStringView line)
{
    const QStringView text = line.trimmed();
    return text.startsWith(u"```") || text.startsWith(u"~~~");
}

// The first ATX heading's text outside code blocks, after the front matter ends at `from`.
QString firstHeading(const QString &text, qsizetype from)
{
    bool inCode = false;
    for (qsizetype at = from; at < text.size();) {
        qsizetype end = text.indexOf(u'\n', at);
        if (end < 0)
            end = text.size();
        const QStringView line = QStringView(text).sliced(at, end - at);
        at = end + 1;
        if (isFence(line)) {
            inCode = !inCode;
            continue;
        }
        if (inCode || !line.startsWith(u'#'))
            continue;
        qsizetype marks = 0;
        while (marks < line.size() && line[marks] == u'#')
            ++marks;
        // Seven marks make no heading, and neither does "#tag"; a line of marks alone does, with
        // empty text.
        if (marks > 6 || (marks < line.size() && line[marks] != u' ' && line[marks] != u'\t'))
            continue;
        // "## Title ##" passes through "Title ##" and "Title " to become "Title", hence the second
        // trim.
        QStringView heading = line.sliced(marks).trimmed();
        while (heading.endsWith(u'#'))
            heading.chop(1);
        return heading.trimmed().toString();
    }
    return QString();
}

} // namespace

QString PostSummary::line() const
{
    QStringList parts;
    if (!title.isEmpty())
        parts << title;
    if (date.isValid())
        parts << date.toString(Qt::ISODate);
    if (!tags.isEmpty())
        parts << tags;
    return parts.join(QStringLiteral(" · "));
}

PostSummary PostSummary::of(const QString &text, PostFile::Stamp stamp)
{
    PostSummary summary = unread(stamp);
    const std::optional<FrontMatter> frontMatter = parseFrontMatter(text);
    // Missing front matter and a missing key both read as empty text, which sets off the fallbacks
    // below.
    const auto value = [&frontMatter](QStringView key) {
        return frontMatter ? frontMatter->value(key).value_or(QString()) : QString();
    };
    summary.title = value(u"title");
    if (summary.title.isEmpty())
        summary.title = firstHeading(text, frontMatter ? frontMatter->end : 0);
    if (const QDate written = dateOf(value(u"date")); written.isValid())
        summary.date = written;
    summary.tags = value(u"tags");
    if (summary.tags.isEmpty())
        summary.tags = value(u"categories");
    summary.textRead = true;
    summary.text = text;
    summary.foldedTitle = fold(summary.title);
    summary.foldedTags = fold(summary.tags);
    summary.foldedText = fold(text);
    return summary;
}

PostSummary PostSummary::unread(PostFile::Stamp stamp)
{
    PostSummary summary;
    summary.stamp = stamp;
    summary.date = dateOfFile(stamp.modifiedNs);
    return summary;
}
