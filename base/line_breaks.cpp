/*
 * Converts text to line feeds and maps offsets between both forms by counting the "\r\n" pairs
 * before them, since only those change the length.
 */
#include "base/line_breaks.h"

namespace {

bool isCrLfAt(QStringView text, qsizetype index)
{
    return text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n';
}

} // namespace

namespace LineBreaks {

bool holdsOtherBreaks(QStringView text)
{
    return text.contains(u'\r') || text.contains(QChar::ParagraphSeparator);
}

QString toLineFeeds(const QString &text)
{
    if (!holdsOtherBreaks(text))
        return text;
    QString lineFeeds;
    lineFeeds.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar unit = text[index];
        // Drops only the "\r" of a pair; the next round appends its "\n".
        if (isCrLfAt(text, index))
            continue;
        lineFeeds += unit == u'\r' || unit == QChar::ParagraphSeparator ? QChar(u'\n') : unit;
    }
    return lineFeeds;
}

int toLineFeedOffset(QStringView text, int offset)
{
    // Every "\r\n" whose "\r" stands before the offset is one unit shorter.
    const qsizetype end = qMin<qsizetype>(offset, text.size());
    int pairs = 0;
    // In "a\r\nb", offset 3 has one pair before it and becomes 2.
    for (qsizetype index = text.indexOf(u'\r'); index >= 0 && index < end;
         index = text.indexOf(u'\r', index + 1)) {
        if (isCrLfAt(text, index))
            ++pairs;
    }
    return offset - pairs;
}

int fromLineFeedOffset(QStringView text, int offset)
{
    int pairs = 0;
    // index - pairs is the break's place in the line-feed form: in "a\r\nb", offset 2 becomes 3,
    // while offset 1 stays before the "\r".
    for (qsizetype index = text.indexOf(u'\r'); index >= 0 && index - pairs < offset;
         index = text.indexOf(u'\r', index + 1)) {
        if (isCrLfAt(text, index))
            ++pairs;
    }
    return offset + pairs;
}

} // namespace LineBreaks
