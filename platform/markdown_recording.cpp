/*
 * Turns Markdown into a flat byte string of operations and finds which top-level elements differ
 * from the previous text. md4c calls back for each block, span and piece of text; the parser
 * resolves entities and breaks and appends the result through one writer, noting the offset at
 * which each top-level block ends. `update` parses the whole text again and compares the old and
 * new elements byte by byte from both ends. What shall count as a change must therefore be written
 * into the bytes.
 */
#include "markdown_recording.h"

#include <md4c.h>

#include <QString>
#include <QTextDocumentFragment>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";
// U+2028, which Qt lays out as a line break within the same block.
constexpr std::string_view lineSeparator = "\xE2\x80\xA8";

// Writes the layout that `OpReader` takes apart: a byte for the operation, a byte for the type,
// then the operands. Operands carry no tag, so writer and reader must agree on their number and
// order for each type.
class OpWriter
{
public:
    explicit OpWriter(std::string &out) : m_out(out) {}

    void op(Op op, unsigned type)
    {
        // A new operation ends the running text, so text that follows it starts an operation of
        // its own.
        m_openText = std::string::npos;
        m_out.push_back(char(op));
        m_out.push_back(char(type));
    }
    // The bytes go out in the machine's own order, as `OpReader::number` copies them back.
    void number(uint32_t value) { m_out.append(reinterpret_cast<const char *>(&value), 4); }
    void bytes(std::string_view bytes)
    {
        number(uint32_t(bytes.size()));
        m_out.append(bytes);
    }
    // Consecutive texts become one operation.
    void text(std::string_view bytes)
    {
        if (m_openText == std::string::npos) {
            op(Op::text, 0);
            // Kept as an offset, since a pointer would dangle once the string grows. The length
            // starts at 0 and is patched with each piece: "ab" and then "c" make it 2, then 3.
            m_openText = m_out.size();
            number(0);
        }
        uint32_t length;
        std::memcpy(&length, m_out.data() + m_openText, 4);
        length += uint32_t(bytes.size());
        std::memcpy(m_out.data() + m_openText, &length, 4);
        m_out.append(bytes);
    }

private:
    std::string &m_out;
    size_t m_openText = std::string::npos;
};

// Encodes one code point as UTF-8. U+20AC takes the three-byte branch and gives E2 82 AC.
// Surrogates and values past U+10FFFF must be sorted out by the caller.
void appendUtf8(std::string &out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(char(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(char(0xC0 | (codePoint >> 6)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(char(0xE0 | (codePoint >> 12)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (codePoint >> 18)));
        out.push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    }
}

// "&#123;" or "&#x7B;": the character, U+FFFD for a code point that cannot be shown.
void appendNumericEntity(std::string &out, std::string_view entity)
{
    const bool hex = entity[2] == 'x' || entity[2] == 'X';
    // Drops the prefix and the closing semicolon: "&#x7B;" has 6 characters, so 2 are taken from
    // index 3, "7B"; "&#123;" gives 3 from index 2. Both come to 123, the first as 7 * 16 + 11.
    const std::string_view digits = entity.substr(hex ? 3 : 2, entity.size() - (hex ? 4 : 3));
    char32_t codePoint = 0;
    for (char digit : digits) {
        const int value = digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10;
        codePoint = codePoint * (hex ? 16 : 10) + char32_t(value);
        // Stopping at the first value out of range keeps a long run of digits from wrapping around
        // 32 bits to a valid code point.
        if (codePoint > 0x10FFFF)
            break;
    }
    const bool showable =
        codePoint != 0 && codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
    if (showable)
        appendUtf8(out, codePoint);
    else
        out.append(replacementCharacter);
}

// md4c reports "&name;" verbatim; Qt's HTML parser knows the names. An unknown name stays as typed.
void appendNamedEntity(std::string &out, std::string_view entity)
{
    // Lives as long as the process, so a name goes through the HTML parser once and is looked up
    // afterwards.
    static std::unordered_map<std::string, std::string> decoded;
    const std::string key(entity);
    auto found = decoded.find(key);
    if (found == decoded.end()) {
        const QString html = QString::fromUtf8(entity.data(), qsizetype(entity.size()));
        // `toRawText` keeps a no-break space, which `toPlainText` would turn into an ordinary one.
        const QString text = QTextDocumentFragment::fromHtml(html).toRawText();
        found = decoded.emplace(key, text.isEmpty() ? key : text.toStdString()).first;
    }
    out.append(found->second);
}

void appendEntity(std::string &out, std::string_view entity)
{
    if (entity.size() > 3 && entity[1] == '#')
        appendNumericEntity(out, entity);
    else
        appendNamedEntity(out, entity);
}

std::string decodedAttribute(const MD_ATTRIBUTE &attribute)
{
    std::string out;
    // The offsets end with one equal to the size, which stops the loop and closes the last piece.
    // "a&amp;b" has the offsets 0, 1, 6, 7 and is joined again as "a&b".
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET begin = attribute.substr_offsets[i];
        const std::string_view piece(attribute.text + begin,
                                     attribute.substr_offsets[i + 1] - begin);
        switch (attribute.substr_types[i]) {
        case MD_TEXT_ENTITY:
            appendEntity(out, piece);
            break;
        case MD_TEXT_NULLCHAR:
            out.append(replacementCharacter);
            break;
        default:
            out.append(piece);
        }
    }
    return out;
}

// Records md4c's callbacks. Raw HTML blocks and the alt text of images are left out, since the
// preview shows neither; entities, breaks and NUL characters become the text they stand for.
class MarkdownParser
{
public:
    [[nodiscard]] static ParsedText parse(const QByteArray &utf8)
    {
        MarkdownParser parser;
        MD_PARSER callbacks{};
        // md4c stops parsing when a callback returns something other than 0, so the callbacks here
        // all return 0.
        callbacks.flags = MD_DIALECT_GITHUB;
        callbacks.enter_block = &MarkdownParser::enterBlock;
        callbacks.leave_block = &MarkdownParser::leaveBlock;
        callbacks.enter_span = &MarkdownParser::enterSpan;
        callbacks.leave_span = &MarkdownParser::leaveSpan;
        callbacks.text = &MarkdownParser::text;
        md_parse(utf8.constData(), MD_SIZE(utf8.size()), &callbacks, &parser);
        // A member of a local is not moved on return by itself; without `std::move` the whole
        // recording would be copied.
        return std::move(parser.m_parsed);
    }

private:
    // The writer holds a reference to `m_parsed.ops`, so a parser must not be copied or moved
    // while it records.
    MarkdownParser() : m_writer(m_parsed.ops) {}

    static MarkdownParser &self(void *userdata) { return *static_cast<MarkdownParser *>(userdata); }

    static int enterBlock(MD_BLOCKTYPE type, void *detail, void *userdata)
    {
        MarkdownParser &p = self(userdata);
        ++p.m_depth;
        if (type == MD_BLOCK_DOC)
            return 0;
        if (type == MD_BLOCK_HTML) {
            p.m_inHtmlBlock = true;
            return 0;
        }
        p.m_writer.op(Op::enterBlock, type);
        p.writeBlockDetail(type, detail);
        return 0;
    }

    static int leaveBlock(MD_BLOCKTYPE type, void *, void *userdata)
    {
        MarkdownParser &p = self(userdata);
        --p.m_depth;
        if (type == MD_BLOCK_DOC)
            return 0;
        if (type == MD_BLOCK_HTML) {
            p.m_inHtmlBlock = false;
            return 0;
        }
        p.m_writer.op(Op::leaveBlock, type);
        // The document itself is depth 1, so coming back to 1 means that a top-level block has
        // just ended. An HTML block has already returned above: it writes no bytes and makes no
        // element.
        if (p.m_depth == 1)
            p.m_parsed.elementEnds.push_back(p.m_parsed.ops.size());
        return 0;
    }

    static int enterSpan(MD_SPANTYPE type, void *detail, void *userdata)
    {
        MarkdownParser &p = self(userdata);
        if (p.m_imageDepth > 0) {
            // Inside alt text only image spans are counted, so that the leave of an inner image
            // does not end the outer one. An image within another takes the count through 1, 2, 1,
            // 0.
            p.m_imageDepth += type == MD_SPAN_IMG;
            return 0;
        }
        if (type == MD_SPAN_IMG) {
            const auto *image = static_cast<MD_SPAN_IMG_DETAIL *>(detail);
            p.m_writer.op(Op::image, 0);
            p.m_writer.bytes(decodedAttribute(image->src));
            p.m_imageDepth = 1;
            return 0;
        }
        p.m_writer.op(Op::enterSpan, type);
        if (type == MD_SPAN_A) {
            const auto *link = static_cast<MD_SPAN_A_DETAIL *>(detail);
            p.m_writer.bytes(decodedAttribute(link->href));
            p.m_writer.bytes(decodedAttribute(link->title));
        }
        return 0;
    }

    static int leaveSpan(MD_SPANTYPE type, void *, void *userdata)
    {
        MarkdownParser &p = self(userdata);
        if (p.m_imageDepth > 0) {
            // This also takes in the leave of the outermost image: `Op::image` is complete in
            // itself and has no matching leave operation.
            p.m_imageDepth -= type == MD_SPAN_IMG;
            return 0;
        }
        p.m_writer.op(Op::leaveSpan, type);
        return 0;
    }

    static int text(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *userdata)
    {
        MarkdownParser &p = self(userdata);
        if (p.m_inHtmlBlock || p.m_imageDepth > 0)
            return 0;
        const std::string_view piece(text, size);
        switch (type) {
        case MD_TEXT_NULLCHAR:
            p.m_writer.text(replacementCharacter);
            break;
        case MD_TEXT_BR:
            p.m_writer.text(lineSeparator);
            break;
        case MD_TEXT_SOFTBR:
            p.m_writer.text(" ");
            break;
        case MD_TEXT_ENTITY: {
            std::string decoded;
            appendEntity(decoded, piece);
            p.m_writer.text(decoded);
            break;
        }
        default: // normal text, code, inline HTML shown as typed
            p.m_writer.text(piece);
        }
        return 0;
    }

    void writeBlockDetail(MD_BLOCKTYPE type, void *detail)
    {
        switch (type) {
        case MD_BLOCK_OL:
            m_writer.number(static_cast<MD_BLOCK_OL_DETAIL *>(detail)->start);
            break;
        case MD_BLOCK_LI: {
            const auto *item = static_cast<MD_BLOCK_LI_DETAIL *>(detail);
            // 0 is a plain item, 1 an open task, 2 a ticked one. Ticking a task thus changes the
            // element's bytes, and `update` reports it.
            m_writer.number(item->is_task ? (item->task_mark == ' ' ? 1 : 2) : 0);
            break;
        }
        case MD_BLOCK_H:
            m_writer.number(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level);
            break;
        case MD_BLOCK_TABLE: {
            const auto *table = static_cast<MD_BLOCK_TABLE_DETAIL *>(detail);
            m_writer.number(table->col_count);
            m_writer.number(table->head_row_count + table->body_row_count);
            break;
        }
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            m_writer.number(static_cast<MD_BLOCK_TD_DETAIL *>(detail)->align);
            break;
        default:
            break;
        }
    }

    ParsedText m_parsed;
    OpWriter m_writer;
    int m_depth = 0;
    bool m_inHtmlBlock = false;
    int m_imageDepth = 0;
};

} // namespace

ParsedText MarkdownRecording::parse(const QString &text)
{
    return MarkdownParser::parse(text.toUtf8());
}

ParseChange MarkdownRecording::update(const QString &text)
{
    ParsedText next = parse(text);
    const size_t oldCount = m_parsed.elementCount();
    const size_t newCount = next.elementCount();
    const size_t common = std::min(oldCount, newCount);
    size_t prefix = 0;
    // Old A B C against new A X Y C has a prefix of 1 and a suffix of 1, which gives {1, 2, 3}: B
    // gave way to X and Y.
    while (prefix < common && m_parsed.element(prefix) == next.element(prefix))
        ++prefix;
    size_t suffix = 0;
    // The suffix may not reach into the prefix. For old A A and new A the prefix is 1; without the
    // limit the last A would match once more and the new range would end before it starts.
    while (suffix < common - prefix &&
           m_parsed.element(oldCount - 1 - suffix) == next.element(newCount - 1 - suffix))
        ++suffix;
    // Stored only after the comparison, which still reads the old elements from `m_parsed`.
    m_text = text;
    m_parsed = std::move(next);
    return {prefix, oldCount - suffix, newCount - suffix};
}
