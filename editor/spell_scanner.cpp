/*
 * Finds the words of Markdown text worth spell checking, one line at a time, keeping nothing
 * between calls. What one line leaves open, a code fence or front matter, reaches the next only
 * through the LineState that stateAfter returns, so lines must be fed in order. Given the state
 * before a line, words skips code, marks the excluded spans, cuts the rest into tokens at white
 * space and those spans, drops tokens that look like addresses, and trims and filters the runs of
 * word characters left. Ranges count UTF-16 units from the start of the text passed in.
 */
#include "editor/spell_scanner.h"

#include <QChar>

#include <optional>

using SpellScanner::LineState;
using SpellScanner::WordRange;

namespace {

constexpr int maxCapsAbbreviation = 5;
constexpr int indentedCodeWidth = 4;
constexpr int maxFenceIndent = 3;

qsizetype leadingSpaces(QStringView line)
{
    qsizetype at = 0;
    while (at < line.size() && line[at] == u' ')
        ++at;
    return at;
}

// Counts the units equal to `unit` from `from` on; 0 when `from` is at the end of the line, so
// callers need no bounds check of their own.
qsizetype runLength(QStringView line, qsizetype from, char16_t unit)
{
    qsizetype at = from;
    while (at < line.size() && line[at] == unit)
        ++at;
    return at - from;
}

bool isBlank(QStringView text)
{
    return text.trimmed().isEmpty();
}

struct Fence {
    char16_t marker;
    int length;
};

// A fence opens code with at least three backticks or tildes, indented by at most three spaces.
std::optional<Fence> openingFence(QStringView line)
{
    const qsizetype indent = leadingSpaces(line);
    if (indent > maxFenceIndent || indent >= line.size())
        return std::nullopt;
    const char16_t marker = line[indent].unicode();
    if (marker != u'`' && marker != u'~')
        return std::nullopt;
    const qsizetype length = runLength(line, indent, marker);
    if (length < 3)
        return std::nullopt;
    // An info string after backticks may hold no backtick, or the line is a code span.
    if (marker == u'`' && line.mid(indent + length).contains(u'`'))
        return std::nullopt;
    return Fence{marker, int(length)};
}

// The closing run must use the opening marker, be at least as long and have nothing but white
// space after it: a fence opened with four backticks is not closed by three, and "``` cpp" closes
// nothing.
bool closesFence(QStringView line, const LineState &state)
{
    const qsizetype indent = leadingSpaces(line);
    if (indent > maxFenceIndent)
        return false;
    const qsizetype length = runLength(line, indent, state.marker);
    return length >= state.markerLength && isBlank(line.mid(indent + length));
}

// White space around the delimiter is ignored, but the rest must match exactly: "--- " counts as
// "---", while "----" does not.
bool isLine(QStringView line, QStringView delimiter)
{
    return line.trimmed() == delimiter;
}

std::optional<char16_t> frontMatterOpening(QStringView line)
{
    if (isLine(line, u"---"))
        return u'-';
    if (isLine(line, u"+++"))
        return u'+';
    return std::nullopt;
}

// A "+++" block ends only at "+++", whereas a "---" block ends at "---" or "...".
bool closesFrontMatter(QStringView line, char16_t marker)
{
    if (marker == u'+')
        return isLine(line, u"+++");
    return isLine(line, u"---") || isLine(line, u"...");
}

// Accepts "- ", "* " or "+ ", or digits followed by "." or ")" and a space. For "12. x", digits
// ends at 2, rest[2] is the dot and rest[3] the space.
bool isListMarker(QStringView rest)
{
    if (rest.size() >= 2 && (rest[0] == u'-' || rest[0] == u'*' || rest[0] == u'+') &&
        rest[1] == u' ')
        return true;
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits].isDigit())
        ++digits;
    return digits > 0 && digits + 1 < rest.size() &&
           (rest[digits] == u'.' || rest[digits] == u')') && rest[digits + 1] == u' ';
}

// Four spaces or a tab before anything but a nested list item make a line of code.
bool isIndentedCode(QStringView line)
{
    const qsizetype indent = leadingSpaces(line);
    if (indent < line.size() && line[indent] == u'\t')
        return !isBlank(line);
    return indent >= indentedCodeWidth && indent < line.size() && !isListMarker(line.mid(indent));
}

bool isLatinLetter(QChar c)
{
    return c.isLetter() && c.script() == QChar::Script_Latin;
}

// Both the straight and the typographic apostrophe count, so "don't" stays one word however it was
// typed.
bool isApostrophe(QChar c)
{
    return c == u'\'' || c == QChar(0x2019);
}

// The parts of a prose line no word is taken from: spans of code, tags and autolinks, link
// addresses and entities. They also end the tokens around them.
class Exclusions
{
public:
    explicit Exclusions(QStringView line) : m_line(line), m_excluded(line.size(), false) { scan(); }

    // `index` must lie inside the line; there is one flag per UTF-16 unit.
    [[nodiscard]] bool at(qsizetype index) const { return m_excluded[index]; }

private:
    void scan()
    {
        qsizetype at = 0;
        while (at < m_line.size()) {
            // A construct that does not match returns `at` itself, so stepping by at least one
            // keeps the loop moving. Jumping to the end of a matched one keeps characters inside
            // it from opening another.
            const qsizetype next = skipConstruct(at);
            at = next > at ? next : at + 1;
        }
    }

    void exclude(qsizetype from, qsizetype to)
    {
        for (qsizetype i = from; i < to; ++i)
            m_excluded[i] = true;
    }

    // Where the construct at `at` ends, or `at` when none starts there.
    qsizetype skipConstruct(qsizetype at)
    {
        switch (m_line[at].unicode()) {
        case u'\\':
            // An escaped character is stepped over without being excluded, so that "\`" opens no
            // code span and "\<" no tag.
            return at + 2 <= m_line.size() && m_line[at + 1].isPunct() ? at + 2 : at;
        case u'`':
            return skipCodeSpan(at);
        case u'<':
            return skipTag(at);
        case u'(':
            return at > 0 && m_line[at - 1] == u']' ? skipAddress(at) : at;
        case u'&':
            return skipEntity(at);
        case u':':
            return skipReferenceAddress(at);
        default:
            return at;
        }
    }

    // Only a run of exactly the same length closes the span. In "``a`b``" the single backtick is
    // passed over and all seven characters are excluded.
    qsizetype skipCodeSpan(qsizetype at)
    {
        const qsizetype length = runLength(m_line, at, u'`');
        qsizetype search = at + length;
        while (search < m_line.size()) {
            const qsizetype close = m_line.indexOf(u'`', search);
            if (close < 0)
                break;
            const qsizetype closeLength = runLength(m_line, close, u'`');
            if (closeLength == length) {
                exclude(at, close + closeLength);
                return close + closeLength;
            }
            search = close + closeLength;
        }
        // An unclosed run of backticks is literal text.
        return at + length;
    }

    // Tags, comments and autolinks: from "<" followed by a letter, "/", "!" or "?" to the ">".
    qsizetype skipTag(qsizetype at)
    {
        if (at + 1 >= m_line.size())
            return at;
        const QChar next = m_line[at + 1];
        // A "<" used as a comparison, as in "a < b", has a space after it and stays prose.
        if (!(next.isLetter() || next == u'/' || next == u'!' || next == u'?'))
            return at;
        const qsizetype close = m_line.indexOf(u'>', at + 1);
        if (close < 0)
            return at;
        exclude(at, close + 1);
        return close + 1;
    }

    // A link's or an image's address and title, up to the parenthesis that closes it.
    qsizetype skipAddress(qsizetype at)
    {
        // Nested parentheses are counted, so in "[x](a(b)c)" the inner ")" brings depth from 2 to
        // 1 and the last one ends the address. If it never returns to 0, nothing is excluded.
        int depth = 0;
        for (qsizetype i = at; i < m_line.size(); ++i) {
            if (m_line[i] == u'(')
                ++depth;
            else if (m_line[i] == u')' && --depth == 0) {
                exclude(at, i + 1);
                return i + 1;
            }
        }
        return at;
    }

    // Takes "&amp;" and "&#39;" but leaves "AT&T" alone, since no semicolon follows the letters.
    qsizetype skipEntity(qsizetype at)
    {
        qsizetype end = at + 1;
        if (end < m_line.size() && m_line[end] == u'#')
            ++end;
        while (end < m_line.size() && m_line[end].isLetterOrNumber())
            ++end;
        if (end == at + 1 || end >= m_line.size() || m_line[end] != u';')
            return at;
        exclude(at, end + 1);
        return end + 1;
    }

    // A link reference definition, "[label]: address": the address.
    qsizetype skipReferenceAddress(qsizetype at)
    {
        // The colon must directly follow a "]" on a line whose first non-space character is "[".
        // In "[home]: /start" everything from index 6 on is excluded, while the label "home" can
        // still be checked.
        const qsizetype indent = leadingSpaces(m_line);
        if (at == 0 || m_line[at - 1] != u']' || indent >= m_line.size() || m_line[indent] != u'[')
            return at;
        exclude(at, m_line.size());
        return m_line.size();
    }

    QStringView m_line;
    QList<bool> m_excluded;
};

// A token (a run without white space) that names an address or a path holds no words.
bool looksLikeAddress(QStringView token)
{
    if (token.contains(u"://") || token.startsWith(u"www.", Qt::CaseInsensitive) ||
        token.contains(u'@') || token.contains(u'/'))
        return true;
    for (qsizetype i = 1; i + 1 < token.size(); ++i) {
        // A dot or backslash counts only between letters or digits: "file.txt" and "e.g." are
        // skipped whole, while the full stop of "end." does not stop "end" from being checked.
        const bool between = token[i - 1].isLetterOrNumber() && token[i + 1].isLetterOrNumber();
        if (between && (token[i] == u'.' || token[i] == u'\\'))
            return true;
    }
    return false;
}

// Digits and underscores belong to the run so that checkedWord can reject it whole; otherwise
// "utf8" would yield "utf" and "snake_case" two words. Combining marks keep a letter and its
// separate accent together.
bool isWordPart(QChar c)
{
    return isLatinLetter(c) || c.isDigit() || c == u'_' || isApostrophe(c) || c.isMark();
}

// One lowercase letter is enough to make it an ordinary word. "NASA" has four letters and is
// skipped, "WARNING" has seven and is checked. A lone "I" or "A" is skipped too.
bool isAllCapsAbbreviation(QStringView word)
{
    int letters = 0;
    for (QChar c : word) {
        if (c.isLower())
            return false;
        letters += c.isLetter() ? 1 : 0;
    }
    return letters <= maxCapsAbbreviation;
}

// A run of word parts, its apostrophes and underscores at either end left off, or nothing when
// the run is no word to check.
std::optional<WordRange> checkedWord(QStringView line, qsizetype from, qsizetype to)
{
    while (from < to && (isApostrophe(line[from]) || line[from] == u'_'))
        ++from;
    while (to > from && (isApostrophe(line[to - 1]) || line[to - 1] == u'_'))
        --to;
    const QStringView word = line.mid(from, to - from);
    // Trimming may leave nothing, as with "___", so emptiness is tested before the first character
    // is read.
    if (word.isEmpty() || !isLatinLetter(word[0]))
        return std::nullopt;
    for (QChar c : word) {
        if (c.isDigit() || c == u'_')
            return std::nullopt;
    }
    if (isAllCapsAbbreviation(word))
        return std::nullopt;
    return WordRange{int(from), int(to - from)};
}

// The address test sees the whole token before it is split, since the pieces of an address would
// pass as words. Other punctuation only separates: "well-known" gives "well" and "known".
void appendWordsOfToken(QStringView line, qsizetype from, qsizetype to, QList<WordRange> &out)
{
    if (looksLikeAddress(line.mid(from, to - from)))
        return;
    qsizetype at = from;
    while (at < to) {
        if (!isWordPart(line[at])) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < to && isWordPart(line[end]))
            ++end;
        if (const auto word = checkedWord(line, at, end))
            out.append(*word);
        at = end;
    }
}

void appendProseWords(QStringView line, qsizetype from, QList<WordRange> &out)
{
    // Exclusions are found over the whole line even when words are taken from `from` on, so its
    // indexes match those of the line.
    const Exclusions exclusions(line);
    qsizetype at = from;
    while (at < line.size()) {
        if (line[at].isSpace() || exclusions.at(at)) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < line.size() && !line[end].isSpace() && !exclusions.at(end))
            ++end;
        appendWordsOfToken(line, at, end, out);
        at = end;
    }
}

// A front-matter line is "key: value" (YAML) or "key = value" (TOML); only the value is prose.
qsizetype frontMatterValueStart(QStringView line, char16_t marker)
{
    // Only the first separator counts: for "title: Part: two" the value starts at 6. Without one,
    // as in a list item below a key, the whole line is taken as value.
    const qsizetype separator = line.indexOf(marker == u'+' ? u'=' : u':');
    if (separator < 0)
        return leadingSpaces(line);
    return separator + 1;
}

} // namespace

// Returns the state the next line starts in. Front matter can open only from documentStart, hence
// only once; a "---" met in prose leaves the state at prose.
LineState SpellScanner::stateAfter(QStringView line, LineState before)
{
    switch (before.kind) {
    case LineState::Kind::fencedCode:
        return closesFence(line, before) ? LineState{LineState::Kind::prose} : before;
    case LineState::Kind::frontMatter:
        return closesFrontMatter(line, before.marker) ? LineState{LineState::Kind::prose} : before;
    case LineState::Kind::documentStart:
        if (const auto marker = frontMatterOpening(line))
            return {LineState::Kind::frontMatter, *marker, 3};
        // A first line that opens no front matter is treated like any other and may open a fence.
        [[fallthrough]];
    case LineState::Kind::prose:
        if (const auto fence = openingFence(line))
            return {LineState::Kind::fencedCode, fence->marker, fence->length};
        return {LineState::Kind::prose};
    }
    return {LineState::Kind::prose};
}

// Tells whether the text lacks every character that could start an exclusion; a reference address
// needs the "]" before its colon. Each token can then be judged without the rest of the line.
// Tilde fences and indentation are not looked at.
bool SpellScanner::isPlainProse(QStringView text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'`':
        case u'<':
        case u'[':
        case u']':
        case u'(':
        case u')':
        case u'&':
        case u'\\':
            return false;
        default:
            break;
        }
    }
    return true;
}

// Takes no line state and does not test for indented code, so the caller must already know that
// the text is prose.
QList<WordRange> SpellScanner::wordsOfPlainProse(QStringView text)
{
    QList<WordRange> found;
    appendProseWords(text, 0, found);
    return found;
}

QList<WordRange> SpellScanner::words(QStringView line, LineState before)
{
    QList<WordRange> found;
    switch (before.kind) {
    case LineState::Kind::fencedCode:
        return found;
    case LineState::Kind::frontMatter:
        if (!closesFrontMatter(line, before.marker))
            appendProseWords(line, frontMatterValueStart(line, before.marker), found);
        return found;
    case LineState::Kind::documentStart:
    case LineState::Kind::prose:
        // The state after the line is asked for because an opening fence or front-matter delimiter
        // starts in prose or documentStart, yet holds no words itself.
        if (stateAfter(line, before).kind == LineState::Kind::prose && !isIndentedCode(line))
            appendProseWords(line, 0, found);
        return found;
    }
    return found;
}
