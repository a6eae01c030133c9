/*
 * Parses one top-level Markdown element with md4c and turns the parser's callbacks into source
 * stretches, placed in UTF-16 units of the whole text. A text that md4c hands over as a pointer
 * into the parsed bytes is mapped back to its source range; what lies between two such ranges
 * becomes markup, and the spans and quotes open at that moment decide the text's kinds. Headings,
 * tables and code blocks gather ranges while open and become whole lines when left. The last step
 * puts those lines first and cuts markup out of the code blocks. Front matter is read by a line
 * scan, without md4c.
 */
#include "markdown/source_reading.h"

#include "markdown/op_format.h"
#include "markdown/op_recorder.h"

#include <md4c.h>

#include <algorithm>
#include <string>

namespace {

// A bare mail address stays plain text without this flag, while bare web addresses still read as
// links.
constexpr unsigned parserFlags = MD_DIALECT_GITHUB & ~MD_FLAG_PERMISSIVEEMAILAUTOLINKS;

using Kind = SourceStretch::Kind;

// UTF-16 offsets of UTF-8 offsets that mostly come in increasing order.
class Utf16Offsets
{
public:
    explicit Utf16Offsets(std::string_view utf8) : m_utf8(utf8) {}

    // Counts on from the last answer, so rising offsets cost one pass over the text in all; a
    // smaller one starts again from the beginning. An offset past the end gives the length of the
    // whole text.
    qsizetype at(size_t byte)
    {
        if (byte < m_byte) {
            m_byte = 0;
            m_unit = 0;
        }
        for (; m_byte < byte && m_byte < m_utf8.size(); ++m_byte) {
            const auto c = static_cast<unsigned char>(m_utf8[m_byte]);
            // Bytes of the form 10xxxxxx continue a character and add nothing. A four-byte
            // sequence is a surrogate pair in UTF-16, so its lead byte adds two: in "aé😀b" the "b"
            // at byte 7 is unit 1 + 1 + 2 = 4.
            if ((c & 0xC0) != 0x80)
                m_unit += (c & 0xF8) == 0xF0 ? 2 : 1;
        }
        return m_unit;
    }

private:
    std::string_view m_utf8;
    size_t m_byte = 0;
    qsizetype m_unit = 0;
};

// Where pieces of a code block's code came from in the source.
struct CodePiece {
    // A position in `m_code`, while `source` is one in the element; `length` holds for both, as
    // the piece is copied unchanged.
    qsizetype code = 0;
    qsizetype source = 0;
    qsizetype length = 0;
};

// A range of source units that the texts inside one block or span cover.
struct Covered {
    qsizetype first = -1;
    qsizetype last = -1;
    // Needs the texts in source order: the first call fixes `first`, each later one moves `last`,
    // and markup between them falls inside the range.
    void take(qsizetype begin, qsizetype end)
    {
        if (first < 0)
            first = begin;
        last = end;
    }
    [[nodiscard]] bool empty() const { return first < 0; }
};

// Serves a single `read`: its state is not reset and `finish` moves the result out. The element's
// characters and the code style are only referred to, so both must outlive it.
class Reader
{
public:
    Reader(QStringView element, qsizetype offset, const CodeHighlighterStyle &codeStyle)
        : m_element(element), m_offset(offset), m_codeStyle(codeStyle)
    {
    }

    SourceReading read()
    {
        const QByteArray utf8 = m_element.toUtf8();
        const std::string_view original(utf8.constData(), size_t(utf8.size()));
        std::string parsed(original);
        // Positions found in this copy are looked up in `original`, so the hiding may replace
        // bytes but must not add or remove any.
        hideSingleTildes(parsed);
        m_base = parsed.data();
        m_size = parsed.size();
        Utf16Offsets offsets(original);
        m_offsets = &offsets;

        MD_PARSER parser{};
        parser.flags = parserFlags;
        parser.enter_block = [](MD_BLOCKTYPE type, void *detail, void *self) {
            static_cast<Reader *>(self)->enterBlock(type, detail);
            return 0;
        };
        parser.leave_block = [](MD_BLOCKTYPE type, void *detail, void *self) {
            static_cast<Reader *>(self)->leaveBlock(type, detail);
            return 0;
        };
        parser.enter_span = [](MD_SPANTYPE type, void *detail, void *self) {
            static_cast<Reader *>(self)->enterSpan(type, detail);
            return 0;
        };
        parser.leave_span = [](MD_SPANTYPE type, void *, void *self) {
            static_cast<Reader *>(self)->leaveSpan(type);
            return 0;
        };
        parser.text = [](MD_TEXTTYPE, const MD_CHAR *text, MD_SIZE size, void *self) {
            static_cast<Reader *>(self)->takeText(text, size);
            return 0;
        };
        md_parse(m_base, MD_SIZE(m_size), &parser, this);
        // Markup after the last text, such as a closing "**" or fence, has no later text that
        // would close its gap.
        markGap(m_element.size());
        return finish();
    }

private:
    void enterBlock(MD_BLOCKTYPE type, void *detail)
    {
        switch (type) {
        case MD_BLOCK_H:
            m_headingLevel = int(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level);
            m_heading = {};
            break;
        case MD_BLOCK_CODE:
            m_inCode = true;
            m_code.clear();
            m_codePieces.clear();
            m_codeLines = {};
            break;
        case MD_BLOCK_TABLE:
            m_table = {};
            break;
        case MD_BLOCK_QUOTE:
            ++m_quotes;
            break;
        case MD_BLOCK_LI:
            // Stays set until `markGap` finds markup, so an item without text passes it on to the
            // next gap.
            m_listMarkerWaits = true;
            break;
        default:
            break;
        }
    }

    void leaveBlock(MD_BLOCKTYPE type, void *detail)
    {
        switch (type) {
        case MD_BLOCK_H:
            leaveHeading();
            break;
        case MD_BLOCK_CODE:
            leaveCode(static_cast<MD_BLOCK_CODE_DETAIL *>(detail)->fence_char);
            break;
        case MD_BLOCK_TABLE:
            if (!m_table.empty())
                addLines(lineStart(m_table.first), lineEnd(m_table.last), Kind::tableLine);
            break;
        case MD_BLOCK_QUOTE:
            --m_quotes;
            break;
        default:
            break;
        }
    }

    void enterSpan(MD_SPANTYPE type, void *detail)
    {
        switch (type) {
        // Depths rather than flags, since spans can nest: leaving an inner one must not end the
        // outer.
        case MD_SPAN_STRONG:
            ++m_strong;
            break;
        case MD_SPAN_EM:
            ++m_emphasis;
            break;
        case MD_SPAN_DEL:
            ++m_strike;
            break;
        case MD_SPAN_CODE:
            ++m_inlineCode;
            break;
        case MD_SPAN_A: {
            ++m_links;
            const MD_ATTRIBUTE &href = static_cast<MD_SPAN_A_DETAIL *>(detail)->href;
            // An image inside the link leaves address and range alone, and its text counts as the
            // link's.
            m_linkAddress = QString::fromUtf8(href.text, qsizetype(href.size));
            m_link = {};
            break;
        }
        case MD_SPAN_IMG:
            ++m_links;
            break;
        default:
            break;
        }
    }

    void leaveSpan(MD_SPANTYPE type)
    {
        switch (type) {
        case MD_SPAN_STRONG:
            --m_strong;
            break;
        case MD_SPAN_EM:
            --m_emphasis;
            break;
        case MD_SPAN_DEL:
            --m_strike;
            break;
        case MD_SPAN_CODE:
            --m_inlineCode;
            break;
        case MD_SPAN_A:
            --m_links;
            if (!m_link.empty())
                m_reading.links.push_back(
                    {m_offset + m_link.first, m_offset + m_link.last, m_linkAddress});
            break;
        case MD_SPAN_IMG:
            --m_links;
            break;
        default:
            break;
        }
    }

    // md4c hands texts that stand in the source as pointers into it; breaks, replaced NULs and
    // the spaces it pads code with are texts of its own.
    void takeText(const MD_CHAR *text, MD_SIZE size)
    {
        const bool inSource = text >= m_base && text + size <= m_base + m_size;
        if (!inSource) {
            // Kept so that later positions in the code stay right, but without a piece, as no
            // source range belongs to it.
            if (m_inCode)
                m_code += QString::fromUtf8(text, qsizetype(size));
            return;
        }
        const qsizetype begin = m_offsets->at(size_t(text - m_base));
        const qsizetype end = m_offsets->at(size_t(text - m_base) + size);
        markGap(begin);
        // Keeps the gap's start from moving back when a text lies before one already taken.
        m_gapFrom = std::max(m_gapFrom, end);
        if (m_inCode) {
            // Stored before the text is appended, because the code's size up to now is the piece's
            // place in it.
            m_codePieces.push_back({m_code.size(), begin, end - begin});
            m_code += m_element.mid(begin, end - begin);
            m_codeLines.take(begin, end);
            return;
        }
        m_heading.take(begin, end);
        m_table.take(begin, end);
        m_link.take(begin, end);
        addTextKinds(begin, end);
    }

    // One text gives a stretch for each kind that is open, however deep it is nested: in "> **a**"
    // the "a" from 4 to 5 is both quote and strong.
    void addTextKinds(qsizetype begin, qsizetype end)
    {
        const std::pair<int, Kind> kinds[] = {
            {m_quotes, Kind::quote},          {m_strong, Kind::strong},
            {m_emphasis, Kind::emphasis},     {m_strike, Kind::strike},
            {m_inlineCode, Kind::inlineCode}, {m_links, Kind::link},
        };
        for (const auto &[depth, kind] : kinds) {
            if (depth > 0)
                add(begin, end, kind);
        }
    }

    // What lies between two texts is markup; the first such stretch in a list item holds its
    // marker and task box.
    void markGap(qsizetype to)
    {
        if (to <= m_gapFrom)
            return;
        add(m_gapFrom, to, Kind::mark);
        if (m_listMarkerWaits) {
            m_listMarkerWaits = false;
            markListMarkers(m_gapFrom, to);
        }
        m_gapFrom = to;
    }

    // Searches the whole range, as nested items can open before the first text: "- - a" gives
    // markers at 0 to 1 and 2 to 3, and "- [x] a" gives 0 to 1 and 2 to 5. They are added after
    // the range's own mark and so lie over it.
    void markListMarkers(qsizetype from, qsizetype to)
    {
        const auto followedBySpace = [&](qsizetype at) {
            return at >= to || m_element[at] == u' ' || m_element[at] == u'\t' ||
                   m_element[at] == u'\n';
        };
        for (qsizetype at = from; at < to; ++at) {
            const QChar c = m_element[at];
            qsizetype end = at;
            if (c == u'-' || c == u'+' || c == u'*') {
                end = at + 1;
            } else if (c.isDigit()) {
                // Digits count only with a "." or ")" behind them, which belongs to the marker:
                // "12." is three units long.
                while (end < to && m_element[end].isDigit())
                    ++end;
                if (end >= to || (m_element[end] != u'.' && m_element[end] != u')'))
                    continue;
                ++end;
            } else if (c == u'[' && at + 2 < to && m_element[at + 2] == u']') {
                end = at + 3;
            } else {
                continue;
            }
            if (followedBySpace(end)) {
                add(at, end, Kind::listMarker);
                at = end - 1;
            }
        }
    }

    void leaveHeading()
    {
        if (m_heading.empty())
            return;
        // Widened from the text to whole lines, which takes in the "#" marks. In "Title\n===" the
        // text is 0 to 5; the line after it starts at 6 and ends at 9, so the heading covers 0 to
        // 9.
        const qsizetype begin = lineStart(m_heading.first);
        qsizetype end = lineEnd(m_heading.last);
        // An underlined heading's underline is the line after its text.
        if (!isAtxLine(begin) && end < m_element.size())
            end = lineEnd(end + 1);
        addLines(begin, end, Kind::heading, m_headingLevel);
    }

    void leaveCode(MD_CHAR fence)
    {
        m_inCode = false;
        // Without code text from the source there is nothing to place a band by, and the fences
        // stay plain markup.
        if (m_codeLines.empty())
            return;
        qsizetype begin = lineStart(m_codeLines.first);
        qsizetype end = lineEnd(m_codeLines.last);
        // An indented block has no fence character. In "```\nab\n```" the code is 4 to 6; the line
        // above starts at 0 and the fence from 7 ends at 10, so the band is 0 to 10.
        if (fence != 0) {
            if (begin > 0)
                begin = lineStart(begin - 1);
            // An unclosed block has no fence below its code, so the next line is checked before it
            // is taken in.
            if (end < m_element.size() && isFenceLine(end + 1, QChar::fromLatin1(fence)))
                end = lineEnd(end + 1);
        }
        addLines(begin, end, Kind::codeBlockLine);
        m_bands.push_back({begin, end});
        highlightCode();
    }

    // Whether the line at `at` begins with a heading's "#", past its indentation and quote marks.
    [[nodiscard]] bool isAtxLine(qsizetype at) const
    {
        while (at < m_element.size() && (m_element[at] == u' ' || m_element[at] == u'>'))
            ++at;
        return at < m_element.size() && m_element[at] == u'#';
    }

    [[nodiscard]] bool isFenceLine(qsizetype at, QChar fence) const
    {
        const QStringView line = m_element.mid(at, lineEnd(at) - at).trimmed();
        return line.size() >= 3 && line.startsWith(QString(3, fence));
    }

    // The code goes to the highlighter as the preview's box gets it: its last line feed left out.
    void highlightCode()
    {
        QString code = m_code;
        if (code.endsWith(u'\n'))
            code.chop(1);
        const StyledRun run = CodeHighlighter(m_codeStyle).format(code);
        const StyledPieces pieces = run.pieces(TextStyle{});
        qsizetype at = 0;
        // The pieces follow one another through the code, so `at` also moves over those without a
        // colour; otherwise later colours would land too early.
        for (const StyledPieces::Piece &piece : pieces.pieces) {
            const std::optional<QColor> &color = pieces.styles[size_t(piece.style)].color;
            if (color)
                addCode(at, at + piece.text.size(), *color);
            at += piece.text.size();
        }
    }

    // The code's [from, to) where it stands in the source.
    void addCode(qsizetype from, qsizetype to, const QColor &color)
    {
        // Steps back to the last piece starting at or before `from`, then walks on. With "ab" at
        // code 0 and source 4, and "cd" at code 3 and source 7, the code range 1 to 4 becomes
        // source 5 to 6 and 7 to 8; the line feed between them has no piece and gets no colour.
        auto piece = std::upper_bound(m_codePieces.cbegin(), m_codePieces.cend(), from,
                                      [](qsizetype at, const CodePiece &p) { return at < p.code; });
        if (piece != m_codePieces.cbegin())
            --piece;
        for (; piece != m_codePieces.cend() && piece->code < to; ++piece) {
            const qsizetype begin = std::max(from, piece->code);
            const qsizetype end = std::min(to, piece->code + piece->length);
            if (begin < end)
                add(piece->source + begin - piece->code, piece->source + end - piece->code,
                    Kind::codeToken, 0, color);
        }
    }

    [[nodiscard]] qsizetype lineStart(qsizetype at) const
    {
        return at <= 0 ? 0 : m_element.first(at).lastIndexOf(u'\n') + 1;
    }

    // The line feed is left out, so the result plus one is the start of the next line; the last
    // line ends at the element's size.
    [[nodiscard]] qsizetype lineEnd(qsizetype at) const
    {
        const qsizetype end = m_element.indexOf(u'\n', at);
        return end < 0 ? m_element.size() : end;
    }

    // Takes positions in the element and stores them as positions in the text, as `addLines` does.
    void add(qsizetype begin, qsizetype end, Kind kind, int level = 0, QColor color = {})
    {
        m_reading.stretches.push_back({m_offset + begin, m_offset + end, kind, level, color});
    }

    void addLines(qsizetype begin, qsizetype end, Kind kind, int level = 0)
    {
        m_lines.push_back({m_offset + begin, m_offset + end, kind, level, {}});
    }

    // Markup inside a code block's band shows as the band's own text does.
    SourceReading finish()
    {
        // Marks are cut only now, because an opening fence is marked before `leaveCode` knows the
        // band.
        std::vector<SourceStretch> stretches = std::move(m_lines);
        for (const SourceStretch &stretch : m_reading.stretches) {
            if (stretch.kind == Kind::mark)
                appendOutsideBands(stretch, stretches);
            else
                stretches.push_back(stretch);
        }
        m_reading.stretches = std::move(stretches);
        return std::move(m_reading);
    }

    // Relies on the bands being in source order, as `leaveCode` adds them. A mark from 0 to 20
    // with a band from 5 to 12 leaves 0 to 5, and the rest from 12 on is held against the
    // following bands.
    void appendOutsideBands(SourceStretch stretch, std::vector<SourceStretch> &out) const
    {
        for (const auto &[bandBegin, bandEnd] : m_bands) {
            const qsizetype begin = m_offset + bandBegin;
            const qsizetype end = m_offset + bandEnd;
            if (stretch.end <= begin || stretch.begin >= end)
                continue;
            if (stretch.begin < begin) {
                SourceStretch before = stretch;
                before.end = begin;
                out.push_back(before);
            }
            stretch.begin = end;
            if (stretch.begin >= stretch.end)
                return;
        }
        out.push_back(stretch);
    }

    QStringView m_element;
    qsizetype m_offset;
    const CodeHighlighterStyle &m_codeStyle;
    const char *m_base = nullptr;
    size_t m_size = 0;
    Utf16Offsets *m_offsets = nullptr;
    SourceReading m_reading;
    std::vector<SourceStretch> m_lines;
    std::vector<std::pair<qsizetype, qsizetype>> m_bands;

    // The source before this position has been dealt with, as text or as markup.
    qsizetype m_gapFrom = 0;
    bool m_listMarkerWaits = false;
    int m_headingLevel = 0;
    Covered m_heading;
    Covered m_table;
    Covered m_link;
    QString m_linkAddress;
    int m_quotes = 0;
    int m_strong = 0;
    int m_emphasis = 0;
    int m_strike = 0;
    int m_inlineCode = 0;
    int m_links = 0;
    bool m_inCode = false;
    QString m_code;
    std::vector<CodePiece> m_codePieces;
    Covered m_codeLines;
};

// "key:" in YAML, "key =" in TOML, at the start of a line.
qsizetype keyLength(QStringView line, FrontMatter::Format format)
{
    // The result is the key's length alone, or 0 for no key: "date : x" gives 4 in YAML, the space
    // being allowed but not counted. An indented line gives 0, since a key cannot start with a
    // space, so nested YAML keys stay unmarked.
    const QChar separator = format == FrontMatter::Format::yaml ? u':' : u'=';
    qsizetype length = 0;
    while (length < line.size() && (line[length].isLetterOrNumber() || line[length] == u'_' ||
                                    line[length] == u'-' || line[length] == u'.'))
        ++length;
    qsizetype at = length;
    while (at < line.size() && line[at] == u' ')
        ++at;
    return length > 0 && at < line.size() && line[at] == separator ? length : 0;
}

} // namespace

SourceReading readSource(QStringView element, qsizetype offset,
                         const CodeHighlighterStyle &codeStyle)
{
    return Reader(element, offset, codeStyle).read();
}

std::vector<SourceStretch> readFrontMatter(QStringView text, const FrontMatter &frontMatter)
{
    const qsizetype end = std::min(frontMatter.end, text.size());
    std::vector<SourceStretch> stretches{{frontMatter.begin, end, Kind::frontMatterLine, 0, {}}};
    for (qsizetype at = frontMatter.begin; at < end;) {
        qsizetype lineEnd = text.indexOf(u'\n', at);
        // The block may end without a line feed, or the next one may lie beyond it.
        if (lineEnd < 0 || lineEnd > end)
            lineEnd = end;
        if (const qsizetype length = keyLength(text.mid(at, lineEnd - at), frontMatter.format))
            stretches.push_back({at, at + length, Kind::frontMatterKey, 0, {}});
        at = lineEnd + 1;
    }
    return stretches;
}

std::optional<SourceStretch::Kind> recordedLineKind(std::string_view elementOps)
{
    // Only the first operation is read, so the cost does not grow with the element. Code inside a
    // quote or list gives nothing, as the outer block comes first.
    OpReader reader(elementOps);
    if (reader.atEnd())
        return std::nullopt;
    const ReadOp first = reader.next();
    if (first.op != Op::enterBlock)
        return std::nullopt;
    if (first.type == MD_BLOCK_CODE)
        return Kind::codeBlockLine;
    if (first.type == MD_BLOCK_TABLE)
        return Kind::tableLine;
    return std::nullopt;
}
