#include "preview/rewritten_text.h"

#include "base/text_units.h"
#include "preview/image_link_rewriter.h"

#include <algorithm>

namespace {

qsizetype lineStart(QStringView text, qsizetype position)
{
    while (position > 0 && !isLineBreak(text[position - 1].unicode()))
        --position;
    return position;
}

// Where the line holding `position` ends: the nearest of the four breaks, each found by Qt's
// vectorised search, which a megabyte-long line needs.
qsizetype lineEnd(QStringView text, qsizetype position)
{
    qsizetype end = text.size();
    for (const char16_t lineBreak : {u'\n', u'\r', u'\u2028', u'\u2029'}) {
        const qsizetype found = text.first(end).indexOf(QChar(lineBreak), position);
        if (found >= 0)
            end = found;
    }
    return end;
}

// Whether `part` occurs in `line`, looking for its first character with Qt's vectorised search.
bool holds(QStringView line, QStringView part)
{
    for (qsizetype at = line.indexOf(part.front()); at >= 0;
         at = line.indexOf(part.front(), at + 1)) {
        if (line.sliced(at).startsWith(part))
            return true;
    }
    return false;
}

bool mayBeRewritten(QStringView line)
{
    return holds(line, u"![") || holds(line, u"<img");
}

} // namespace

const QString &RewrittenText::update(const QString &text, qsizetype blankedLength,
                                     const std::optional<TextEdit> &known)
{
    if (!m_started) {
        m_started = true;
        m_text = text;
        m_blankedLength = blankedLength;
        m_resized.clear();
        QString rewritten;
        rewritten.reserve(text.size());
        rewriteLines(text, 0, text.size(), rewritten, m_resized);
        m_rewritten.assign(rewritten);
        m_rewrittenEdit.reset();
        return m_rewritten.text();
    }
    // The edit, in the new text: [begin, newEnd) took the place of the old [begin, oldEnd).
    const TextEdit edit = known ? *known : findEdit(m_text, text);
    if (edit.isEmpty() && blankedLength == m_blankedLength) {
        m_text = text;
        m_rewrittenEdit = TextEdit{};
        return m_rewritten.text();
    }
    qsizetype begin = edit.begin;
    qsizetype newEnd = edit.newEnd;
    const qsizetype growth = text.size() - m_text.size();
    // A blanked head that grew or shrank is rewritten whole, the old one's extent included.
    if (blankedLength != m_blankedLength) {
        const qsizetype oldBlanked = m_blankedLength >= edit.oldEnd
                                         ? m_blankedLength + growth
                                         : std::min(m_blankedLength, newEnd);
        begin = 0;
        newEnd = std::max({newEnd, blankedLength, oldBlanked});
        m_blankedLength = blankedLength;
    }
    // The touched lines, whole: from the start of the line of the first change to the end of the
    // line of the last one, in the old text and in the new.
    const qsizetype from = lineStart(text, begin);
    const qsizetype newTo = lineEnd(text, newEnd);
    const qsizetype oldTo = newTo - growth;

    std::vector<ResizedLine> resized;
    m_region.truncate(0); // keeps its capacity
    rewriteLines(text, from, newTo, m_region, resized);
    // Fix the old extent before the index changes.
    const qsizetype rewrittenFrom = rewrittenOffset(from);
    const qsizetype rewrittenTo = rewrittenOffset(oldTo);
    // The rewriting handed out last time is usually still held by its reader.
    m_rewritten.replace(rewrittenFrom, rewrittenTo - rewrittenFrom, m_region);
    m_rewrittenEdit = TextEdit{rewrittenFrom, rewrittenTo, rewrittenFrom + m_region.size()};

    const auto first = firstResizedFrom(from);
    const auto last = firstResizedFrom(oldTo);
    const qsizetype shift = newTo - oldTo;
    for (auto it = last; it != m_resized.end(); ++it)
        it->start += shift;
    const auto at = m_resized.erase(first, last);
    m_resized.insert(at, resized.begin(), resized.end());
    m_text = text;
    return m_rewritten.text();
}

qsizetype RewrittenText::rewrittenOffset(qsizetype offset) const
{
    qsizetype shift = 0;
    for (const ResizedLine &line : m_resized) {
        if (line.start + line.length > offset || line.start >= offset) {
            if (line.start < offset) // inside the line
                return line.start + shift;
            break;
        }
        shift += line.rewrittenLength - line.length;
    }
    return offset + shift;
}

std::vector<RewrittenText::ResizedLine>::iterator RewrittenText::firstResizedFrom(qsizetype offset)
{
    return std::lower_bound(
        m_resized.begin(), m_resized.end(), offset,
        [](const ResizedLine &line, qsizetype value) { return line.start < value; });
}

// Appends the rewriting of the lines of `text` in [from, to) (a line start and a line end) to
// `out`, and the lines among them that it resized to `resized`.
void RewrittenText::rewriteLines(QStringView text, qsizetype from, qsizetype to, QString &out,
                                 std::vector<ResizedLine> &resized) const
{
    for (qsizetype at = from;;) {
        const qsizetype end = lineEnd(text, at);
        const QStringView line = text.sliced(at, end - at);
        if (end < m_blankedLength) {
            out.append(QString(line.size(), u' '));
        } else if (mayBeRewritten(line)) {
            const QString rewritten = ImageLinkRewriter::rewrite(line.toString());
            out.append(rewritten);
            if (rewritten.size() != line.size())
                resized.push_back({at, line.size(), rewritten.size()});
        } else {
            out.append(line);
        }
        if (end >= to)
            return;
        out.append(text[end]);
        at = end + 1;
    }
}
