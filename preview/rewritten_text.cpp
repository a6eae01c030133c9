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

// Where `part` first occurs in `text` from `from` on, looking for its first character with Qt's
// vectorised search; -1 when nowhere.
qsizetype find(QStringView text, qsizetype from, QStringView part)
{
    for (qsizetype at = text.indexOf(part.front(), from); at >= 0;
         at = text.indexOf(part.front(), at + 1)) {
        if (text.sliced(at).startsWith(part))
            return at;
    }
    return -1;
}

// Where the lines that may be rewritten are: those holding "![" or "<img". Each mark is looked
// for again only once it is passed, so a long text is searched once over for each.
class ImageMarks
{
public:
    explicit ImageMarks(QStringView text) : m_text(text) {}

    // The first mark at or after `from`; -1 when none is left.
    qsizetype next(qsizetype from)
    {
        m_link = findAgain(m_link, from, u"![");
        m_tag = findAgain(m_tag, from, u"<img");
        if (m_link < 0 || m_tag < 0)
            return std::max(m_link, m_tag);
        return std::min(m_link, m_tag);
    }

private:
    [[nodiscard]] qsizetype findAgain(qsizetype found, qsizetype from, QStringView mark) const
    {
        if (found == none || found >= from)
            return found;
        return find(m_text, from, mark);
    }

    static constexpr qsizetype none = -1;
    QStringView m_text;
    qsizetype m_link = -2; // not looked for yet
    qsizetype m_tag = -2;
};

} // namespace

const QString &RewrittenText::update(const QString &text, qsizetype blankedLength,
                                     const std::optional<TextEdit> &known)
{
    if (!m_started) {
        m_started = true;
        m_text = text;
        m_blankedLength = blankedLength;
        m_rewrittenLines.clear();
        m_rewrittenEdit.reset();
        if (comesOutAsItIs(text, 0, text.size())) {
            m_rewritten.assign(text);
            return m_rewritten.text();
        }
        QString rewritten;
        rewritten.reserve(text.size());
        rewriteLines(text, 0, text.size(), rewritten, m_rewrittenLines);
        m_rewritten.assign(rewritten);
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

    // Fix the old extent before the index changes.
    const qsizetype rewrittenFrom = rewrittenOffset(from);
    const qsizetype rewrittenTo = rewrittenOffset(oldTo);
    const auto first = firstRewrittenFrom(from);
    const auto last = firstRewrittenFrom(oldTo);
    // A text that becomes its own rewriting needs no rewriting of the touched lines either (all of
    // a text that replaces another, say).
    const bool becomesOwn = first == m_rewrittenLines.begin() && last == m_rewrittenLines.end() &&
                            comesOutAsItIs(text, from, newTo);
    std::vector<RewrittenLine> rewritten;
    m_region.truncate(0); // keeps its capacity
    if (!becomesOwn)
        rewriteLines(text, from, newTo, m_region, rewritten);
    const qsizetype regionLength = becomesOwn ? newTo - from : m_region.size();
    m_rewrittenEdit = TextEdit{rewrittenFrom, rewrittenTo, rewrittenFrom + regionLength};

    const qsizetype shift = newTo - oldTo;
    for (auto it = last; it != m_rewrittenLines.end(); ++it)
        it->start += shift;
    const auto at = m_rewrittenLines.erase(first, last);
    m_rewrittenLines.insert(at, rewritten.begin(), rewritten.end());
    // The rewriting handed out last time is usually still held by its reader.
    if (isOwnRewriting())
        m_rewritten.assign(text);
    else
        m_rewritten.replace(rewrittenFrom, rewrittenTo - rewrittenFrom, m_region);
    m_text = text;
    return m_rewritten.text();
}

// Whether the lines [from, to) of `text` come out of the rewriting as they went in: nothing is
// blanked and none of them may be rewritten.
bool RewrittenText::comesOutAsItIs(QStringView text, qsizetype from, qsizetype to) const
{
    return m_blankedLength == 0 && ImageMarks(text.first(to)).next(from) < 0;
}

bool RewrittenText::isOwnRewriting() const
{
    return m_blankedLength == 0 && m_rewrittenLines.empty();
}

qsizetype RewrittenText::rewrittenOffset(qsizetype offset) const
{
    qsizetype shift = 0;
    for (const RewrittenLine &line : m_rewrittenLines) {
        if (line.start >= offset)
            break;
        const bool resized = line.rewrittenLength != line.length;
        if (line.start + line.length > offset) // inside the line
            return resized ? line.start + shift : offset + shift;
        shift += line.rewrittenLength - line.length;
    }
    return offset + shift;
}

std::vector<RewrittenText::RewrittenLine>::iterator
RewrittenText::firstRewrittenFrom(qsizetype offset)
{
    return std::lower_bound(
        m_rewrittenLines.begin(), m_rewrittenLines.end(), offset,
        [](const RewrittenLine &line, qsizetype value) { return line.start < value; });
}

// Appends the rewriting of the lines of `text` in [from, to) (a line start and a line end) to
// `out`, and the lines among them that it changed to `rewritten`. The lines between those that
// may be rewritten are copied as they are, all at once.
void RewrittenText::rewriteLines(QStringView text, qsizetype from, qsizetype to, QString &out,
                                 std::vector<RewrittenLine> &rewritten) const
{
    qsizetype at = from;
    for (;;) { // the blanked head: a few lines
        const qsizetype end = lineEnd(text, at);
        if (end >= m_blankedLength)
            break;
        out.append(QString(end - at, u' '));
        if (end >= to)
            return;
        out.append(text[end]);
        at = end + 1;
    }
    ImageMarks marks(text.first(to));
    for (qsizetype mark = marks.next(at); mark >= 0; mark = marks.next(at)) {
        const qsizetype start = lineStart(text, mark);
        const qsizetype end = lineEnd(text, mark);
        out.append(text.sliced(at, start - at));
        const QStringView line = text.sliced(start, end - start);
        const QString rewriting = ImageLinkRewriter::rewrite(line.toString());
        out.append(rewriting);
        if (rewriting != line)
            rewritten.push_back({start, line.size(), rewriting.size()});
        if (end >= to)
            return;
        at = end; // its line break goes with what follows
    }
    out.append(text.sliced(at, to - at));
}
