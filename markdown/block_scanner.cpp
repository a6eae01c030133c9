/*
 * Finds the top-level blocks of a Markdown text line by line, judging each line as md4c would, and
 * collects link reference definitions on the way. For one line, scanLine has analyzeLine match the
 * open containers, classify the rest and move to the next line; processLine then opens, extends or
 * ends the leaf block. The two share the container stack, the pivot (the line that began the open
 * block) and the type of md4c's last record. A top-level block or outermost container opens a
 * unit, which is added to the elements when the next unit starts or in finish, so finish has to
 * follow the last line.
 */
#include "markdown/block_scanner.h"

#include "base/utf8_text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Counted in columns, not bytes. Four columns make indented code, so marks that open or close
// other blocks are mostly looked for only below this.
constexpr unsigned codeIndent = 4;

// md4c's block types, as they appear in the type byte of its records.
constexpr uint8_t quoteRecord = 1;
constexpr uint8_t bulletListRecord = 2;
constexpr uint8_t orderedListRecord = 3;
constexpr uint8_t listItemRecord = 4;
// Used for a leaf block of whatever kind: here the last record is only compared with
// listItemRecord, so it is enough that the two differ.
constexpr uint8_t leafRecord = 9;

bool isAsciiUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isAsciiAlpha(char c)
{
    return isAsciiUpper(c) || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiAlnum(char c)
{
    return isAsciiAlpha(c) || isAsciiDigit(c);
}

// The characters a backslash can escape: '!' to '/', ':' to '@', '[' to the backtick, and '{' to
// '~'.
bool isAsciiPunct(char c)
{
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
           (c >= 123 && c <= 126);
}

bool isControl(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and every byte
    // of a non-ASCII character would pass for a control character.
    const auto u = static_cast<unsigned char>(c);
    return u <= 31 || u == 127;
}

// N counts the terminating null of the literal, and the loop stops before it, so a null character
// in the text matches no set.
template <size_t N> bool isOneOf(char c, const char (&set)[N])
{
    for (size_t i = 0; i + 1 < N; ++i) {
        if (c == set[i])
            return true;
    }
    return false;
}

char asciiLower(char c)
{
    return isAsciiUpper(c) ? char(c - 'A' + 'a') : c;
}

// Line breaks are not included. The label check in definitionLines, which relies on this, goes
// from line to line by the stored ranges instead.
bool isUnicodeWhitespace(char32_t codePoint)
{
    if (codePoint <= 0x7F)
        return codePoint == ' ' || codePoint == '\t' || codePoint == '\v' || codePoint == '\f';
    return codePoint == 0xA0 || codePoint == 0x1680 ||
           (codePoint >= 0x2000 && codePoint <= 0x200A) || codePoint == 0x202F ||
           codePoint == 0x205F || codePoint == 0x3000;
}

// One code point and its length in bytes, reading a malformed byte as a character of its own.
char32_t decodeUtf8(std::string_view text, size_t off, size_t &length)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[off + i]); };
    // Checks the bound as well, so a sequence cut off by the end of the text counts as malformed
    // instead of being read past it.
    const auto isTail = [&](size_t i) { return off + i < text.size() && (byte(i) & 0xC0) == 0x80; };
    const unsigned lead = byte(0);
    length = 1;
    if ((lead & 0xE0) == 0xC0 && isTail(1)) {
        length = 2;
        // For the bytes C3 A9 this gives (3 << 6) | 0x29 = 0xE9.
        return char32_t(((lead & 0x1F) << 6) | (byte(1) & 0x3F));
    }
    if ((lead & 0xF0) == 0xE0 && isTail(1) && isTail(2)) {
        length = 3;
        return char32_t(((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F));
    }
    if ((lead & 0xF8) == 0xF0 && isTail(1) && isTail(2) && isTail(3)) {
        length = 4;
        return char32_t(((lead & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                        (byte(3) & 0x3F));
    }
    // The value for a malformed byte lies outside Unicode, so it equals no whitespace character,
    // and with a length of 1 the caller still moves on.
    return lead <= 0x7F ? char32_t(lead) : char32_t(0xFFFFFFFF);
}

bool equalsIgnoringAsciiCase(std::string_view text, size_t off, std::string_view what)
{
    if (off + what.size() > text.size())
        return false;
    for (size_t i = 0; i < what.size(); ++i) {
        if (asciiLower(text[off + i]) != asciiLower(what[i]))
            return false;
    }
    return true;
}

// The tags that start an HTML block of type 6, grouped by first letter in md4c's order: the first
// name that the text starts with decides, so "<colgroup" is judged as "<col".
const std::array<std::vector<std::string_view>, 26> &blockTags()
{
    // Indexed by the lower-case first letter minus 'a'. Letters without such tags keep an empty
    // list, so that the index needs no further check.
    static const std::array<std::vector<std::string_view>, 26> tags = {{
        {"address", "article", "aside"},
        {"base", "basefont", "blockquote", "body"},
        {"caption", "center", "col", "colgroup"},
        {"dd", "details", "dialog", "dir", "div", "dl", "dt"},
        {},
        {"fieldset", "figcaption", "figure", "footer", "form", "frame", "frameset"},
        {},
        {"h1", "head", "header", "hr", "html"},
        {"iframe"},
        {},
        {},
        {"legend", "li", "link"},
        {"main", "menu", "menuitem"},
        {"nav", "noframes"},
        {"ol", "optgroup", "option"},
        {"p", "param"},
        {},
        {},
        {"section", "source", "summary"},
        {"table", "tbody", "td", "tfoot", "th", "thead", "title", "tr", "track"},
        {"ul"},
        {},
        {},
        {},
        {},
        {},
    }};
    return tags;
}

} // namespace

// The offset is added to byte positions when they are reported, and offset16 starts the UTF-16
// count, so a scan that begins partway through a longer text reports positions in that longer
// text.
MarkdownBlockScanner::MarkdownBlockScanner(std::string_view text, size_t offset, qsizetype offset16)
    : m_text(text), m_offset(offset), m_next16(offset16)
{
}

bool MarkdownBlockScanner::isNewline(size_t off) const
{
    const char c = at(off);
    return c == '\r' || c == '\n';
}

bool MarkdownBlockScanner::isBlank(size_t off) const
{
    const char c = at(off);
    return c == ' ' || c == '\t';
}

bool MarkdownBlockScanner::isWhitespace(size_t off) const
{
    const char c = at(off);
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Where the line around `off` ends: at the next "\r" or "\n", or at the end of the text.
size_t MarkdownBlockScanner::lineEnd(size_t off) const
{
    if (off >= m_text.size())
        return m_text.size();
    const char *begin = m_text.data() + off;
    const char *end = m_text.data() + m_text.size();
    const auto *feed = static_cast<const char *>(std::memchr(begin, '\n', size_t(end - begin)));
    // The search for '\r' goes no further than the line feed; otherwise a text without any '\r'
    // would be searched to its end again for each line.
    const char *limit = feed ? feed : end;
    const auto *ret = static_cast<const char *>(std::memchr(begin, '\r', size_t(limit - begin)));
    return size_t((ret ? ret : limit) - m_text.data());
}

bool MarkdownBlockScanner::nothingOpen() const
{
    return m_containers.empty() && nothingOpenButContainers();
}

// Containers aside, these are the things earlier lines can leave behind for the next one: an open
// leaf block, a pivot, an open HTML block, and the two notes about a list item that began with
// blank lines.
bool MarkdownBlockScanner::nothingOpenButContainers() const
{
    return m_block.kind == BlockKind::none && m_pivot.type == LineType::blank &&
           m_htmlBlockType == 0 && !m_itemBeganWithTwoBlankLines && !m_twoBlankLinesDependOnOffset;
}

void MarkdownBlockScanner::scanLine()
{
    // These values are taken before the analysis, because analyzeLine can already enter a
    // container and so call startUnit, which copies them into the new unit.
    m_lineBegin = m_next;
    m_lineBegin16 = m_next16;
    m_lineBeganClean = nothingOpen();
    m_lineBeganApart = nothingOpenButContainers();
    Line line;
    analyzeLine(m_next, line);
    processLine(line);

    const size_t contentEnd = m_lineEnd;
    const qsizetype contentEnd16 =
        m_lineBegin16 + utf16Length(m_text.substr(m_lineBegin, contentEnd - m_lineBegin));
    // A line of spaces and tabs does not move the end of the unit, so blank lines after a block
    // stay outside it, while those inside are covered once a later line has content. A line
    // holding just '>' is not blank in this sense and does move the end.
    const bool onlyBlanks =
        std::all_of(m_text.begin() + qsizetype(m_lineBegin), m_text.begin() + qsizetype(contentEnd),
                    [](char c) { return c == ' ' || c == '\t'; });
    if (!onlyBlanks && m_unit.open) {
        m_unit.end = contentEnd;
        m_unit.end16 = contentEnd16;
    }
    // A line break is one or two ASCII characters, so its length in bytes is also its length in
    // UTF-16 units.
    m_next16 = contentEnd16 + qsizetype(m_next - contentEnd);
}

// The order matters: endBlock may find that the last paragraph was nothing but definitions and
// then marks its unit as not to be reported.
void MarkdownBlockScanner::finish()
{
    endBlock();
    reportUnit();
}

// ---------------------------------------------------------------------------------------------
// Line analysis

unsigned MarkdownBlockScanner::lineIndentation(unsigned totalIndent, size_t begin,
                                               size_t &end) const
{
    size_t off = begin;
    unsigned indent = totalIndent;
    while (off < m_text.size() && isBlank(off)) {
        // A tab reaches to the next multiple of four counted from the start of the line, which is
        // why the columns already passed are needed. After 2 columns a tab leads to (2 + 4) & ~3 =
        // 4 and so counts as 2.
        indent = at(off) == '\t' ? (indent + 4) & ~3u : indent + 1;
        ++off;
    }
    end = off;
    return indent - totalIndent;
}

// Works in three stages: count how many open containers the line continues, find the type of what
// follows in the loop, then measure the line and close or enter containers. Sets m_lineEnd and
// m_next for scanLine.
void MarkdownBlockScanner::analyzeLine(size_t begin, Line &line)
{
    unsigned totalIndent = 0;
    // Containers the line continues, then marks that begin another item of an open list (at most
    // one in a line), then containers that are new. Their sum is the depth at which the line's
    // content stands.
    size_t nParents = 0;
    size_t nBrothers = 0;
    size_t nChildren = 0;
    Container container;
    // A copy, since it turns blank once the line enters another item or a new container: the block
    // open until then is not continued there.
    LineType pivotType = m_pivot.type;
    size_t off = begin;
    // Where the last failed test for a rule stopped. A test begun before that point would meet the
    // same obstacle, so it is skipped. In "- - - x" the first test stops at offset 6, and the
    // marks at 2 and 4 are not tested again, which keeps a long row of marks from taking quadratic
    // time.
    size_t hrKiller = 0;

    line.indent = lineIndentation(totalIndent, off, off);
    totalIndent += line.indent;
    line.beg = off;

    // Which of the open containers the line continues, by quote marks and indentation.
    while (nParents < m_containers.size()) {
        // A quote is continued by its mark, a list item by enough indentation. For "- a" the
        // content stands at column 2, so a next line indented by 5 continues the item with 3
        // columns left over. The first container that does not match ends the search, since those
        // inside it cannot be continued without it.
        const Container &c = m_containers[nParents];
        if (c.ch == '>' && line.indent < codeIndent && off < m_text.size() && at(off) == '>') {
            ++off;
            ++totalIndent;
            line.indent = lineIndentation(totalIndent, off, off);
            totalIndent += line.indent;
            // The optional first space after '>' belongs to the mark.
            if (line.indent > 0)
                --line.indent;
            line.beg = off;
        } else if (c.ch != '>' && line.indent >= c.contentsIndent) {
            line.indent -= c.contentsIndent;
        } else {
            break;
        }
        ++nParents;
    }

    // A blank line stays in a list without any indentation.
    if (atLineEnd(off)) {
        // Stops at the first quote, so an empty line without '>' leaves that quote and whatever is
        // open inside it.
        while (nParents < m_containers.size() && m_containers[nParents].ch != '>')
            ++nParents;
    }

    // In a list item that holds nothing yet, as md4c tells it by the type of its last record.
    const auto mayBeEmptyListItem = [&] {
        return nParents > 0 && m_containers[nParents - 1].ch != '>' && nBrothers + nChildren == 0 &&
               m_block.kind == BlockKind::none;
    };

    // Each pass judges what is left of the line at off. A container mark moves off past itself and
    // starts another pass; otherwise the type is set and the loop ends. The order of the tests is
    // their precedence: a rule is tried before list marks, so "* * *" is a rule and not three
    // nested items.
    for (;;) {
        if (pivotType == LineType::fencedCode) {
            // Set before the test, which moves off along the line.
            line.beg = off;
            if (line.indent < codeIndent && isClosingFence(at(m_pivot.beg), off, off)) {
                // A closing fence is passed on as a blank line: processLine then ends the block
                // and clears the pivot.
                line.type = LineType::blank;
                break;
            }
            if (nParents == m_containers.size()) {
                // The content loses as much indentation as the opening fence had, but not more
                // than there is: with a fence indented by 2, a line indented by 5 keeps 3 and one
                // indented by 1 keeps 0.
                line.indent = line.indent > m_pivot.indent ? line.indent - m_pivot.indent : 0;
                line.type = LineType::fencedCode;
                break;
            }
        }

        if (pivotType == LineType::html && m_htmlBlockType > 0) {
            if (nParents < m_containers.size()) {
                // The block ends with the container that holds it.
                m_htmlBlockType = 0;
            } else {
                const int type = htmlBlockEnd(off, off);
                if (type > 0) {
                    m_htmlBlockType = 0;
                    // Types 6 and 7 are ended by a blank line, which is not part of the block. For
                    // the others the line with the closing mark still belongs to it and stays
                    // HTML.
                    if (type == 6 || type == 7) {
                        line.type = LineType::blank;
                        line.indent = 0;
                        break;
                    }
                }
                line.type = LineType::html;
                break;
            }
        }

        if (atLineEnd(off)) {
            // An empty line does not split indented code, so it counts as a line of the code until
            // a line of another type ends the block.
            if (pivotType == LineType::indentedCode && nParents == m_containers.size()) {
                line.type = LineType::indentedCode;
                line.indent = line.indent > codeIndent ? line.indent - codeIndent : 0;
            } else {
                line.type = LineType::blank;
                // A list item's content may begin with one blank line only.
                if (mayBeEmptyListItem()) {
                    // md4c reads the type byte of its last record even if that record is a line,
                    // where the byte is the lowest one of an offset. At offset 260 (256 + 4) it
                    // looks like a list item, at 261 it does not. Such a case is noted separately,
                    // as it depends on where the text stands.
                    if (m_lastRecord == listItemRecord)
                        m_itemBeganWithTwoBlankLines = true;
                    if (m_lastRecordIsOffset)
                        m_twoBlankLinesDependOnOffset = true;
                }
            }
            break;
        }
        // The first line with content after the blank ones settles the matter. After "-" and an
        // empty line, "  foo" is indented enough for the item, but giving up one parent puts it
        // outside as a paragraph of its own. Both notes are cleared whether or not they applied.
        if (m_itemBeganWithTwoBlankLines || m_twoBlankLinesDependOnOffset) {
            if (mayBeEmptyListItem()) {
                if (m_twoBlankLinesDependOnOffset)
                    m_unit.offsetSensitive = true;
                if (m_itemBeganWithTwoBlankLines && m_lastRecord == listItemRecord)
                    --nParents;
            }
            m_itemBeganWithTwoBlankLines = false;
            m_twoBlankLinesDependOnOffset = false;
        }

        // Has to come before the test for a rule: "---" right below a paragraph in the same
        // containers makes it a heading, and only elsewhere is it a rule.
        if (line.indent < codeIndent && pivotType == LineType::text &&
            (at(off) == '=' || at(off) == '-') && nParents == m_containers.size()) {
            unsigned level = 0;
            if (isSetextUnderline(off, off, level)) {
                line.type = LineType::setextUnderline;
                line.data = level;
                break;
            }
        }

        if (line.indent < codeIndent && isOneOf(at(off), "-_*") && off >= hrKiller) {
            if (isHrLine(off, off, hrKiller)) {
                line.type = LineType::hr;
                break;
            }
        }

        // Another item of an open list.
        if (nParents < m_containers.size() && nBrothers + nChildren == 0) {
            // A separate end, so that off stays put when the mark turns out not to suit the open
            // list and is judged again below as a new container.
            size_t markEnd = off;
            if (isContainerMark(line.indent, off, markEnd, container) &&
                isCompatible(m_containers[nParents], container)) {
                pivotType = LineType::blank;
                off = markEnd;
                takeSpaceAfterMark(container, line, totalIndent, off);
                // The list stays open and takes over the new item's measures, by which the
                // following lines are judged. After "1. a" content stands at column 3, after "10.
                // b" at column 4. The start number of the list is kept.
                m_containers[nParents].markIndent = container.markIndent;
                m_containers[nParents].contentsIndent = container.contentsIndent;
                ++nBrothers;
                continue;
            }
        }

        // Indented code cannot interrupt a paragraph.
        if (line.indent >= codeIndent &&
            (pivotType == LineType::blank || pivotType == LineType::indentedCode)) {
            line.type = LineType::indentedCode;
            line.indent -= codeIndent;
            line.data = 0;
            break;
        }

        // A new container.
        if (line.indent < codeIndent && isContainerMark(line.indent, off, off, container)) {
            // A mark that may not interrupt stays part of the paragraph, because line.beg still
            // points in front of it. So "2019. A good year" as the second line of a paragraph does
            // not begin a list.
            const bool interruptsParagraph =
                pivotType == LineType::text && nParents == m_containers.size();
            const bool ordered = container.ch == '.' || container.ch == ')';
            if (interruptsParagraph && atLineEnd(off) && container.ch != '>') {
                // An empty list item cannot interrupt a paragraph...
            } else if (interruptsParagraph && ordered && container.start != 1) {
                // ...nor can an ordered list that does not start at 1.
            } else {
                takeSpaceAfterMark(container, line, totalIndent, off);
                line.data = static_cast<unsigned char>(container.ch);
                // Containers the line does not continue must go before the first new one is
                // pushed, or the new one would end up inside them. Later marks in the same line
                // nest in it, so they close nothing.
                if (nBrothers + nChildren == 0)
                    pivotType = LineType::blank;
                if (nChildren == 0)
                    leaveContainers(nParents + nBrothers);
                ++nChildren;
                m_containers.push_back(container);
                continue;
            }
        }

        // Tables go on until a blank line or a new container.
        if (pivotType == LineType::table && nParents == m_containers.size()) {
            // Tested before headings, fences and HTML, so "# a" right below a table is one more
            // row, while a rule or a list mark has already ended the table above.
            line.type = LineType::table;
            break;
        }

        if (line.indent < codeIndent && at(off) == '#') {
            unsigned level = 0;
            if (isAtxHeadingLine(off, line.beg, off, level)) {
                line.type = LineType::atxHeading;
                line.data = level;
                break;
            }
        }

        if (at(off) == '`' || at(off) == '~') {
            if (isOpeningFence(off, off)) {
                line.type = LineType::fencedCode;
                line.data = 1;
                break;
            }
        }

        if (at(off) == '<') {
            // A type left above 0 is remembered from line to line: the following lines take the
            // HTML branch at the top of the loop until htmlBlockEnd finds the end.
            m_htmlBlockType = htmlBlockStart(off);
            // Type 7 cannot interrupt a paragraph.
            if (m_htmlBlockType == 7 && pivotType == LineType::text)
                m_htmlBlockType = 0;
            if (m_htmlBlockType > 0) {
                // The line may close the block at once.
                if (htmlBlockEnd(off, off) == m_htmlBlockType)
                    m_htmlBlockType = 0;
                line.type = LineType::html;
                break;
            }
        }

        if (pivotType == LineType::text && isOneOf(at(off), "|-:") &&
            nParents == m_containers.size()) {
            // The line above becomes the table's header, so the paragraph must consist of that one
            // line. Below two lines of text the dashes are text as well.
            if (m_block.kind != BlockKind::none && m_block.lineCount == 1 &&
                isTableUnderline(off, off)) {
                line.type = LineType::tableUnderline;
                break;
            }
        }

        // Nothing else matched. For a lazy line, counting all containers as continued keeps them
        // from being closed below: after "> a" a plain "b" joins the quoted paragraph.
        line.type = LineType::text;
        // A lazy continuation line of a paragraph.
        if (pivotType == LineType::text && nBrothers + nChildren == 0)
            nParents = m_containers.size();

        // A task mark after a list item mark.
        if (nBrothers + nChildren > 0 && isOneOf(m_containers.back().ch, "-+*.)")) {
            size_t tmp = off;
            while (tmp < m_text.size() && tmp < off + 3 && isBlank(tmp))
                ++tmp;
            // The text begins after the task mark, so in "- [x] done" it starts at offset 6.
            // Without the check of the character after the bracket, the link in "- [x](y)" would
            // lose its label.
            if (tmp + 2 < m_text.size() && at(tmp) == '[' && isOneOf(at(tmp + 1), "xX ") &&
                at(tmp + 2) == ']' &&
                (tmp + 3 == m_text.size() || isBlank(tmp + 3) || isNewline(tmp + 3))) {
                off = tmp + 3;
                while (isWhitespace(off))
                    ++off;
                line.beg = off;
            }
        }
        break;
    }

    // Whichever test matched, off is still within this line, so the search from there finds its
    // end.
    off = lineEnd(off);
    line.end = off;
    m_lineEnd = off;

    // An ATX heading's closing sequence is not its text.
    if (line.type == LineType::atxHeading) {
        // In "# a ##" the marks go and then the space before them, leaving "a". In "# a#" no space
        // comes before the last '#', so it is kept as text.
        size_t tmp = line.end;
        while (tmp > line.beg && at(tmp - 1) == ' ')
            --tmp;
        while (tmp > line.beg && at(tmp - 1) == '#')
            --tmp;
        if (tmp == line.beg || at(tmp - 1) == ' ')
            line.end = tmp;
    }
    // Trailing spaces are part of the content in code, and nowhere else.
    if (line.type != LineType::indentedCode && line.type != LineType::fencedCode) {
        while (line.end > line.beg && at(line.end - 1) == ' ')
            --line.end;
    }

    // Takes "\r\n" as one line break, and a lone '\r' or '\n' as well.
    if (off < m_text.size() && at(off) == '\r')
        ++off;
    if (off < m_text.size() && at(off) == '\n')
        ++off;
    m_next = off;

    // Left until the type is known, because a lazy line keeps containers open that its indentation
    // and marks do not continue. With new containers this was done before the first was pushed.
    if (nChildren == 0 && nParents + nBrothers < m_containers.size())
        leaveContainers(nParents + nBrothers);
    if (nBrothers > 0) {
        endBlock();
        setRecord(listItemRecord, false);
    }
    if (nChildren > 0)
        enterContainers(nChildren);
}

// Compares the line with the pivot: one of the same type extends the open block, one of another
// type ends it and begins a new one. Relies on analyzeLine having brought the containers up to
// date, since startBlock takes the level from them.
void MarkdownBlockScanner::processLine(Line &line)
{
    switch (line.type) {
    case LineType::blank:
        endBlock();
        m_pivot = Line();
        return;
    case LineType::hr:
    case LineType::atxHeading:
        // A rule or an ATX heading is complete in its one line, so the block is opened and ended
        // here and leaves no pivot for the next line to continue.
        endBlock();
        startBlock(line);
        addLine(line);
        endBlock();
        m_pivot = Line();
        return;
    case LineType::setextUnderline:
        // The open paragraph becomes the heading. Its underline is added as a line too, and
        // endBlock drops it again after taking out definitions at the start.
        m_block.kind = BlockKind::setextHeading;
        addLine(line);
        endBlock();
        if (m_block.kind == BlockKind::none) {
            m_pivot = Line();
        } else {
            // Definitions took all of it but the underline, which begins a paragraph.
            line.type = LineType::text;
            m_pivot = line;
        }
        return;
    case LineType::tableUnderline:
        // The paragraph is turned into the table without a new block, so its first line serves as
        // the header. The pivot is changed by hand so that the rows that follow match it.
        m_block.kind = BlockKind::table;
        m_pivot.type = LineType::table;
        addLine(line);
        return;
    default:
        break;
    }
    if (line.type != m_pivot.type)
        endBlock();
    if (m_block.kind == BlockKind::none) {
        startBlock(line);
        // Set only when a block begins. While fenced code goes on, the pivot therefore still holds
        // the fence's position and indentation, which analyzeLine needs for the closing fence and
        // the content.
        m_pivot = line;
    }
    addLine(line);
}

// The whitespace after a container mark: up to four columns of it belong to the mark, the rest
// (or one column, when more follow) to the content.
void MarkdownBlockScanner::takeSpaceAfterMark(Container &container, Line &line,
                                              unsigned &totalIndent, size_t &off) const
{
    // The width of the mark is added first, since a tab after it is measured from the start of the
    // line. With "-   a" the 3 columns go to the mark and content stands at column 4. With six
    // spaces after "-" only one goes to it: content stands at column 2 and 5 columns are left,
    // which makes indented code.
    totalIndent += container.contentsIndent - container.markIndent;
    line.indent = lineIndentation(totalIndent, off, off);
    totalIndent += line.indent;
    line.beg = off;
    if (atLineEnd(off)) {
        // With nothing after the mark, the content is taken to begin one column after it, however
        // many blanks follow.
        ++container.contentsIndent;
    } else if (line.indent <= codeIndent) {
        container.contentsIndent += line.indent;
        line.indent = 0;
    } else {
        container.contentsIndent += 1;
        --line.indent;
    }
}

bool MarkdownBlockScanner::isContainerMark(unsigned indent, size_t begin, size_t &end,
                                           Container &container) const
{
    if (indent >= codeIndent)
        return false;
    size_t off = begin;
    // List marks need a blank or the end of the line after them, so "-a" is text; a quote mark
    // does not, so ">a" is a quote.
    const auto markEnds = [&](size_t after) {
        return after >= m_text.size() || isBlank(after) || isNewline(after);
    };
    if (off < m_text.size() && at(off) == '>') {
        container = {'>', container.start, indent, indent + 1};
        end = off + 1;
        return true;
    }
    if (off < m_text.size() && isOneOf(at(off), "-+*") && markEnds(off + 1)) {
        container = {at(off), container.start, indent, indent + 1};
        end = off + 1;
        return true;
    }
    // Nine digits at most, so that the number, up to 999999999, fits 32 bits. With ten, the
    // character after the ninth is a digit instead of '.' or ')', and there is no mark.
    const size_t maxEnd = std::min(off + 9, m_text.size());
    unsigned start = 0;
    while (off < maxEnd && isAsciiDigit(at(off))) {
        start = start * 10 + unsigned(at(off) - '0');
        ++off;
    }
    // Written even if no mark follows; the other fields and end change only on success.
    container.start = start;
    if (off > begin && off < m_text.size() && (at(off) == '.' || at(off) == ')') &&
        markEnds(off + 1)) {
        container = {at(off), start, indent, indent + unsigned(off - begin) + 1};
        end = off + 1;
        return true;
    }
    return false;
}

// Another item needs the same mark character: '+' after '-' begins a new list, and so does "1)"
// after "1.". A mark further in than the open item's content is no sibling of it.
bool MarkdownBlockScanner::isCompatible(const Container &pivot, const Container &container)
{
    return container.ch != '>' && container.ch == pivot.ch &&
           container.markIndent <= pivot.contentsIndent;
}

bool MarkdownBlockScanner::isHrLine(size_t begin, size_t &end, size_t &killer) const
{
    size_t off = begin + 1;
    int count = 1;
    while (off < m_text.size() && (at(off) == at(begin) || at(off) == ' ' || at(off) == '\t')) {
        if (at(off) == at(begin))
            ++count;
        ++off;
    }
    // "* * *" counts 3 and is a rule, "**" counts 2 and is not. Blanks between the marks do not
    // matter, but another character before the end of the line does.
    if (count < 3 || (off < m_text.size() && !isNewline(off))) {
        killer = off;
        return false;
    }
    end = off;
    return true;
}

bool MarkdownBlockScanner::isAtxHeadingLine(size_t begin, size_t &contentBegin, size_t &end,
                                            unsigned &level) const
{
    size_t off = begin + 1;
    // Reads at most seven marks, which is enough to tell that there are more than six.
    while (off < m_text.size() && at(off) == '#' && off - begin < 7)
        ++off;
    if (off - begin > 6)
        return false;
    level = unsigned(off - begin);
    if (off < m_text.size() && at(off) != ' ' && at(off) != '\t' && !isNewline(off))
        return false;
    while (off < m_text.size() && at(off) == ' ')
        ++off;
    // Changed only on success: after a failure the caller's line.beg still points at the '#',
    // which then belongs to the text.
    contentBegin = off;
    end = off;
    return true;
}

// Accepts one unbroken row of the same character and then only spaces, so a single '=' is enough
// but "= =" is not an underline.
bool MarkdownBlockScanner::isSetextUnderline(size_t begin, size_t &end, unsigned &level) const
{
    size_t off = begin + 1;
    while (off < m_text.size() && at(off) == at(begin))
        ++off;
    while (off < m_text.size() && at(off) == ' ')
        ++off;
    if (off < m_text.size() && !isNewline(off))
        return false;
    level = at(begin) == '=' ? 1 : 2;
    end = off;
    return true;
}

bool MarkdownBlockScanner::isTableUnderline(size_t begin, size_t &end) const
{
    size_t off = begin;
    bool foundPipe = false;
    const auto skipWhitespace = [&] {
        while (off < m_text.size() && isWhitespace(off))
            ++off;
    };
    if (off < m_text.size() && at(off) == '|') {
        foundPipe = true;
        ++off;
        skipWhitespace();
    }
    // One cell in each pass. After a cell there must be a pipe or the end of the line, so "---
    // ---" fails, while a closing pipe at the end is accepted.
    for (;;) {
        const size_t cellBegin = off;
        if (off < m_text.size() && at(off) == ':')
            ++off;
        while (off < m_text.size() && at(off) == '-')
            ++off;
        if (off < m_text.size() && at(off) == ':')
            ++off;
        // Colons count towards the three characters, so ":-:" is a cell and "--" is not.
        if (off - cellBegin < 3)
            return false;
        skipWhitespace();
        bool delimited = false;
        if (off < m_text.size() && at(off) == '|') {
            delimited = true;
            foundPipe = true;
            ++off;
            skipWhitespace();
        }
        if (atLineEnd(off))
            break;
        if (!delimited)
            return false;
    }
    // A row of dashes without any pipe does not make a table of one column.
    if (!foundPipe)
        return false;
    end = off;
    return true;
}

bool MarkdownBlockScanner::isOpeningFence(size_t begin, size_t &end)
{
    size_t off = begin;
    while (off < m_text.size() && at(off) == at(begin))
        ++off;
    if (off - begin < 3)
        return false;
    // Kept for isClosingFence, which needs the length on later lines, and for the unit that
    // startBlock opens.
    m_fenceLength = off - begin;
    while (off < m_text.size() && at(off) == ' ')
        ++off;
    // A backtick fence's info string holds no backtick.
    for (; off < m_text.size() && !isNewline(off); ++off) {
        if (at(begin) == '`' && at(off) == '`')
            return false;
    }
    end = off;
    return true;
}

bool MarkdownBlockScanner::isClosingFence(char fenceChar, size_t begin, size_t &end) const
{
    size_t off = begin;
    while (off < m_text.size() && at(off) == fenceChar)
        ++off;
    bool closes = false;
    // The closing fence must be at least as long as the opening one, with only spaces after it.
    // Inside a block opened with four marks, a line of three is content and one of five closes.
    if (off - begin >= m_fenceLength) {
        while (off < m_text.size() && at(off) == ' ')
            ++off;
        closes = atLineEnd(off);
    }
    // Moved even if the fence does not close; the caller only searches the end of the line from
    // there or judges the rest.
    end = off;
    return closes;
}

// Returns the kind of HTML block, 1 to 7, or 0 for none. The number decides in htmlBlockEnd what
// ends the block, and the first kind that fits wins.
int MarkdownBlockScanner::htmlBlockStart(size_t begin) const
{
    size_t off = begin + 1;
    for (std::string_view tag : {"script", "pre", "style"}) {
        if (equalsIgnoringAsciiCase(m_text, off, tag))
            return 1;
    }
    if (off + 3 < m_text.size() && at(off) == '!' && at(off + 1) == '-' && at(off + 2) == '-')
        return 2;
    if (off < m_text.size() && at(off) == '?')
        return 3;
    if (off < m_text.size() && at(off) == '!') {
        if (off + 1 < m_text.size() && isAsciiUpper(at(off + 1)))
            return 4;
        if (off + 8 < m_text.size() && m_text.substr(off, 8) == "![CDATA[")
            return 5;
    }
    if (off + 1 < m_text.size() &&
        (isAsciiAlpha(at(off)) || (at(off) == '/' && isAsciiAlpha(at(off + 1))))) {
        if (at(off) == '/')
            ++off;
        // The condition above makes sure that a letter stands here, also after a '/', so the index
        // lies between 0 and 25.
        for (std::string_view tag : blockTags()[size_t(asciiLower(at(off)) - 'a')]) {
            if (!equalsIgnoringAsciiCase(m_text, off, tag))
                continue;
            const size_t after = off + tag.size();
            if (after >= m_text.size() || isBlank(after) || isNewline(after) || at(after) == '>')
                return 6;
            if (after + 1 < m_text.size() && at(after) == '/' && at(after + 1) == '>')
                return 6;
            // The name was not followed by a proper end, but the line can still be of type 7. A
            // lone colgroup tag, judged as "col", gets there and so cannot interrupt a paragraph.
            break;
        }
    }
    if (off + 1 < m_text.size() && isHtmlTag(begin))
        return 7;
    return 0;
}

// A complete opening or closing tag on one line, followed by nothing but whitespace.
bool MarkdownBlockScanner::isHtmlTag(size_t begin) const
{
    size_t off = begin;
    if (off + 1 >= m_text.size())
        return false;
    ++off;
    // -1: no attributes; 0: an attribute may follow whitespace; 1: after whitespace; 2: after an
    // attribute name; 3: after '='; 41, 42, 43: in an unquoted, single- or double-quoted value.
    int state = 0;
    if (at(off) == '/') {
        state = -1;
        ++off;
    }
    if (off >= m_text.size() || !isAsciiAlpha(at(off)))
        return false;
    ++off;
    while (off < m_text.size() && (isAsciiAlnum(at(off)) || at(off) == '-'))
        ++off;
    bool closed = false;
    while (!closed && off < m_text.size() && !isNewline(off)) {
        const char c = at(off);
        if (state > 40) {
            if (state == 41 && (isBlank(off) || isOneOf(c, "\"'=<>`"))) {
                state = 0;
                // Cancelled by the step forward below, so that the character that ended the
                // unquoted value is read again in state 0. A '>' there then closes the tag.
                --off;
            } else if ((state == 42 && c == '\'') || (state == 43 && c == '"')) {
                state = 0;
            }
            ++off;
        } else if (isWhitespace(off)) {
            // Only state 0 changes: an attribute name needs whitespace before it, so one directly
            // after a quoted value is refused. The other states stay, which allows spaces around
            // '='.
            if (state == 0)
                state = 1;
            ++off;
        } else if (state <= 2 && c == '>') {
            closed = true;
        } else if (state <= 2 && c == '/' && off + 1 < m_text.size() && at(off + 1) == '>') {
            ++off;
            closed = true;
        } else if ((state == 1 || state == 2) && (isAsciiAlpha(c) || c == '_' || c == ':')) {
            ++off;
            while (off < m_text.size() && (isAsciiAlnum(at(off)) || isOneOf(at(off), "_.:-")))
                ++off;
            state = 2;
        } else if (state == 2 && c == '=') {
            ++off;
            state = 3;
        } else if (state == 3) {
            if (c == '"')
                state = 43;
            else if (c == '\'')
                state = 42;
            else if (!isOneOf(c, "\"'=<>`") && !isNewline(off))
                state = 41;
            else
                return false;
            ++off;
        } else {
            return false;
        }
    }
    // The loop also stops at a line break, so a tag that goes on in the next line does not count.
    if (!closed || off >= m_text.size())
        return false;
    size_t end = off + 1;
    while (end < m_text.size() && isWhitespace(end))
        ++end;
    return atLineEnd(end);
}

// Returns the type of the open block if this line ends it, else 0. In both cases end moves to
// where the search stopped, from where the caller looks for the end of the line.
int MarkdownBlockScanner::htmlBlockEnd(size_t begin, size_t &end) const
{
    switch (m_htmlBlockType) {
    case 1: {
        size_t off = begin;
        for (; off < m_text.size() && !isNewline(off); ++off) {
            if (at(off) != '<')
                continue;
            // Any of the three closes the block, whichever tag opened it.
            for (std::string_view closer : {"</script>", "</style>", "</pre>"}) {
                if (equalsIgnoringAsciiCase(m_text, off, closer)) {
                    end = off + closer.size();
                    return 1;
                }
            }
        }
        end = off;
        return 0;
    }
    case 2:
        return lineContains(begin, "-->", end) ? 2 : 0;
    case 3:
        return lineContains(begin, "?>", end) ? 3 : 0;
    case 4:
        return lineContains(begin, ">", end) ? 4 : 0;
    case 5:
        return lineContains(begin, "]]>", end) ? 5 : 0;
    default: // 6 and 7 end at a blank line
        // The caller has already skipped the indentation, so a line of blanks alone ends the block
        // too. On the opening line begin is at the '<', so these types cannot end there.
        end = begin;
        return isNewline(begin) ? m_htmlBlockType : 0;
    }
}

bool MarkdownBlockScanner::lineContains(size_t begin, std::string_view what, size_t &end) const
{
    size_t i = begin;
    for (; i + what.size() < m_text.size(); ++i) {
        if (isNewline(i))
            break;
        if (m_text.compare(i, what.size(), what) == 0) {
            end = i + what.size();
            return true;
        }
    }
    end = i;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Blocks, containers and top-level units

void MarkdownBlockScanner::startBlock(const Line &line)
{
    switch (line.type) {
    case LineType::fencedCode:
    case LineType::indentedCode:
        m_block.kind = BlockKind::code;
        break;
    case LineType::text:
        m_block.kind = BlockKind::paragraph;
        break;
    case LineType::html:
        m_block.kind = BlockKind::html;
        break;
    default:
        m_block.kind = BlockKind::single;
        break;
    }
    // The containers already include those this line entered, so a paragraph in a new quote is not
    // top-level and the quote's unit covers it.
    m_block.topLevel = m_containers.empty();
    m_block.lineCount = 0;
    m_block.lines.clear();
    // Kept so that consumeDefinitions can put the record back as if this block had never been;
    // must be read before the record is replaced.
    m_block.recordBefore = m_lastRecord;
    m_block.recordBeforeIsOffset = m_lastRecordIsOffset;
    setRecord(leafRecord, false);
    if (m_block.topLevel) {
        // An HTML block opens a unit as well, which completes the one before it and keeps the
        // following lines from extending that, but it is not added to the elements.
        startUnit(m_block.kind != BlockKind::html);
        if (line.type == LineType::fencedCode) {
            m_unit.fence = at(line.beg);
            m_unit.fenceLength = unsigned(m_fenceLength);
        }
    }
}

void MarkdownBlockScanner::addLine(const Line &line)
{
    ++m_block.lineCount;
    // Which of a line's two offsets falls on md4c's type byte depends on the kind of line: the end
    // for code and HTML, the beginning for the rest.
    const bool verbatim = m_block.kind == BlockKind::code || m_block.kind == BlockKind::html;
    // md4c's offsets are 32 bits wide; its record type byte is their lowest byte.
    setRecord(static_cast<uint8_t>(m_offset + (verbatim ? line.end : line.beg)), true);
    // While a block is a paragraph or a setext heading, it has exactly one range for each line
    // counted. The methods for definitions use the count as the size of this list.
    if (m_block.kind == BlockKind::paragraph || m_block.kind == BlockKind::setextHeading)
        m_block.lines.push_back({line.beg, line.end});
}

// Does nothing without an open block, so callers need not check. Definitions come out first, as
// that may leave a heading with only its underline. In that case the block stays open as a
// paragraph, and processLine must look at the kind afterwards.
void MarkdownBlockScanner::endBlock()
{
    if (m_block.kind == BlockKind::none)
        return;
    const bool textual =
        m_block.kind == BlockKind::paragraph || m_block.kind == BlockKind::setextHeading;
    if (textual && at(m_block.lines.front().beg) == '[') {
        consumeDefinitions();
        if (m_block.kind == BlockKind::none)
            return;
    }
    if (m_block.kind == BlockKind::setextHeading) {
        if (m_block.lineCount == 1) {
            m_block.kind = BlockKind::paragraph;
            return;
        }
        // The underline is not part of the heading's text. With its line gone, the last record is
        // again the line before it.
        --m_block.lineCount;
        m_block.lines.pop_back();
        setRecord(static_cast<uint8_t>(m_offset + m_block.lines.back().beg), true);
    }
    m_block.kind = BlockKind::none;
}

void MarkdownBlockScanner::consumeDefinitions()
{
    size_t consumed = 0;
    while (consumed < m_block.lineCount) {
        // A paragraph can begin with several definitions in a row. The first lines that make none
        // end the search, so a definition after ordinary text is not taken.
        const size_t count = definitionLines(consumed);
        if (count == 0)
            break;
        Definition definition;
        definition.position = m_offset + m_block.lines[consumed].beg;
        for (size_t i = consumed; i < consumed + count; ++i) {
            if (i > consumed)
                definition.text.push_back('\n');
            const LineRange &line = m_block.lines[i];
            // Only the ranges of the lines are copied, so quote marks and indentation between them
            // do not get into the definition.
            definition.text.append(m_text.substr(line.beg, line.end - line.beg));
        }
        m_definitions.push_back(std::move(definition));
        consumed += count;
    }
    if (consumed == 0)
        return;
    if (consumed == m_block.lineCount) {
        // Nothing of the paragraph is left, so the record from before it counts again. Its unit,
        // if it has one, stays open but is not reported; inside a container the unit belongs to
        // the outermost container and is reported as usual.
        setRecord(m_block.recordBefore, m_block.recordBeforeIsOffset);
        if (m_block.topLevel)
            m_unit.reported = false;
        m_block.kind = BlockKind::none;
        return;
    }
    // The remaining lines go on as the same block, and its unit still begins at the first
    // definition.
    m_block.lines.erase(m_block.lines.begin(), m_block.lines.begin() + qsizetype(consumed));
    m_block.lineCount -= unsigned(consumed);
}

// How many lines from `first` on make a link reference definition; 0 when they make none.
size_t MarkdownBlockScanner::definitionLines(size_t first) const
{
    const std::vector<LineRange> &lines = m_block.lines;
    const size_t count = m_block.lineCount;
    // At the end of a line, off jumps to the stored beginning of the next one, which skips the
    // container marks and indentation between them.
    size_t index = first; // the line `off` is in

    // The label: up to 999 characters, with something other than whitespace, no bracket inside.
    size_t off = lines[index].beg;
    if (at(off) != '[')
        return 0;
    ++off;
    bool hasContent = false;
    bool labelClosed = false;
    int length = 0;
    while (!labelClosed) {
        const size_t lineEnd = lines[index].end;
        while (off < lineEnd) {
            if (at(off) == '\\' && off + 1 < m_text.size() &&
                (isAsciiPunct(at(off + 1)) || isNewline(off + 1))) {
                // An escaped bracket neither opens nor closes a label, and the pair counts as one
                // character towards the limit.
                hasContent = true;
                off += 2;
            } else if (at(off) == '[') {
                return 0;
            } else if (at(off) == ']') {
                if (!hasContent)
                    return 0;
                labelClosed = true;
                ++off;
                break;
            } else {
                size_t codeLength = 1;
                if (!isUnicodeWhitespace(decodeUtf8(m_text, off, codeLength)))
                    hasContent = true;
                off += codeLength;
            }
            if (++length > 999)
                return 0;
        }
        if (labelClosed)
            break;
        ++index;
        // The line break counts as one character of the label.
        ++length;
        if (index >= count)
            return 0;
        off = lines[index].beg;
    }

    // The colon must follow the bracket directly: "[a] : /b" is no definition.
    if (off >= lines[index].end || at(off) != ':')
        return 0;
    ++off;
    // Whitespace with at most one line break.
    while (off < lines[index].end && isWhitespace(off))
        ++off;
    if (off >= lines[index].end) {
        if (++index >= count)
            return 0;
        off = lines[index].beg;
    }

    // The destination.
    const size_t destinationEnd = lines[index].end;
    if (at(off) == '<') {
        ++off;
        // In angle brackets the destination may be empty or hold spaces, but it has to close on
        // the same line.
        bool closed = false;
        while (!closed && off < destinationEnd) {
            if (at(off) == '\\' && off + 1 < destinationEnd && isAsciiPunct(at(off + 1))) {
                off += 2;
                continue;
            }
            if (isNewline(off) || at(off) == '<')
                return 0;
            closed = at(off) == '>';
            ++off;
        }
        if (!closed)
            return 0;
    } else {
        const size_t destinationBegin = off;
        // Without angle brackets it ends at whitespace, a control character or a ')' that has no
        // partner. "a(b)c" is taken whole, "a(b" is refused, and so is an empty destination.
        int parentheses = 0;
        while (off < destinationEnd) {
            if (at(off) == '\\' && off + 1 < destinationEnd && isAsciiPunct(at(off + 1))) {
                off += 2;
                continue;
            }
            if (isWhitespace(off) || isControl(at(off)))
                break;
            if (at(off) == '(') {
                if (++parentheses > 32)
                    return 0;
            } else if (at(off) == ')') {
                if (parentheses == 0)
                    break;
                --parentheses;
            }
            ++off;
        }
        if (parentheses != 0 || off == destinationBegin)
            return 0;
    }

    // An optional title, only if nothing follows it on its last line. A title that parses but
    // is followed by more still moves the end, as md4c's does.
    size_t titleIndex = index;
    size_t titleEnd = off;
    {
        size_t t = off;
        size_t line = index;
        while (t < lines[line].end && isWhitespace(t))
            ++t;
        bool possible = true;
        if (t >= lines[line].end) {
            if (++line >= count)
                possible = false;
            else
                t = lines[line].beg;
        }
        // Neither whitespace nor a line break separates the title from the destination, so there
        // is none.
        if (possible && t == off)
            possible = false;
        char closer = 0;
        if (possible) {
            switch (at(t)) {
            case '"':
                closer = '"';
                break;
            case '\'':
                closer = '\'';
                break;
            case '(':
                closer = ')';
                break;
            default:
                possible = false;
            }
        }
        bool found = false;
        if (possible) {
            ++t;
            while (!found && line < count) {
                const size_t lineEnd = lines[line].end;
                while (t < lineEnd) {
                    if (at(t) == '\\' && t + 1 < m_text.size() &&
                        (isAsciiPunct(at(t + 1)) || isNewline(t + 1))) {
                        ++t;
                    } else if (at(t) == closer) {
                        found = true;
                        break;
                    } else if (closer == ')' && at(t) == '(') {
                        // An unescaped '(' is not allowed in a title in parentheses; setting the
                        // line to the count ends the outer loop too.
                        line = count;
                        break;
                    }
                    ++t;
                }
                if (!found)
                    ++line;
            }
        }
        if (found) {
            titleEnd = t + 1;
            titleIndex = line;
        }
    }
    // With "[a]: /b" and a second line "'t' x", off moves past the first line while index stays on
    // it, so the check below passes and the definition is one line long; the second line remains
    // text. With both on one line, the text after the title is still ahead of off, and there is no
    // definition.
    if (titleEnd != off) {
        off = titleEnd;
        if (off >= lines[titleIndex].end)
            index = titleIndex;
    }
    if (off < lines[index].end)
        return 0;
    return index - first + 1;
}

void MarkdownBlockScanner::leaveContainers(size_t keep)
{
    while (m_containers.size() > keep) {
        // The open block lies in the innermost container, so it ends before that one is removed,
        // and before the record is set, since ending a block may set a record of its own.
        endBlock();
        const char ch = m_containers.back().ch;
        setRecord(ch == '>'                  ? quoteRecord
                  : (ch == '.' || ch == ')') ? orderedListRecord
                                             : bulletListRecord,
                  false);
        m_containers.pop_back();
    }
}

void MarkdownBlockScanner::enterContainers(size_t children)
{
    // The new containers are the last entries, pushed by analyzeLine, and are entered from the
    // outside in. Only an outermost one starts a unit. Further items of an open list do not come
    // through here, so a whole list is a single unit.
    for (size_t i = m_containers.size() - children; i < m_containers.size(); ++i) {
        endBlock();
        setRecord(m_containers[i].ch == '>' ? quoteRecord : listItemRecord, false);
        if (i == 0)
            startUnit(true);
    }
}

void MarkdownBlockScanner::startUnit(bool reported)
{
    // Only one unit is open at a time, so the previous one is reported first, with the end it has
    // reached.
    reportUnit();
    m_unit.open = true;
    m_unit.reported = reported;
    m_unit.startsClean = m_lineBeganClean;
    m_unit.startsApart = m_lineBeganApart;
    m_unit.offsetSensitive = false;
    m_unit.fence = '\0';
    m_unit.fenceLength = 0;
    m_unit.begin = m_lineBegin;
    m_unit.begin16 = m_lineBegin16;
    // Still empty here; scanLine moves the end once the line that began the unit has been
    // processed.
    m_unit.end = m_lineBegin;
    m_unit.end16 = m_lineBegin16;
}

void MarkdownBlockScanner::reportUnit()
{
    if (m_unit.open && m_unit.reported) {
        m_elements.push_back({m_offset + m_unit.begin, m_offset + m_unit.end, m_unit.begin16,
                              m_unit.end16, m_unit.startsClean, m_unit.startsApart,
                              m_unit.offsetSensitive, m_unit.fence, m_unit.fenceLength});
    }
    // Cleared even for a unit that is not reported, so a second call adds nothing and blank or
    // later lines do not extend it.
    m_unit.open = false;
}

// Only the latest record is remembered, as only that one decides whether a list item still holds
// nothing.
void MarkdownBlockScanner::setRecord(uint8_t type, bool isOffset)
{
    m_lastRecord = type;
    m_lastRecordIsOffset = isOffset;
}
