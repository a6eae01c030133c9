/*
 * Runs md4c over Markdown and turns its callbacks into operations, cutting the result into one
 * element per recorded top-level block. The parser sees text in which `hideSingleTildes` may have
 * replaced bytes one for one, so an offset into it also finds the typed text in the original. Most
 * text is written as it arrives, but a code block's lines are gathered and written when the block
 * ends. `recordOmittedTail` changes the last element, so it needs one recorded before it.
 * `firstBlockOf` is a separate parse with the same flags that stops at the first block.
 */
#include "markdown/op_recorder.h"

#include "base/text_units.h"
#include "markdown/html_entities.h"
#include "markdown/op_format.h"
#include "markdown/recording.h"

#include <md4c.h>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";
// U+2028, which keeps a hard line break inside a text operation; a soft break becomes a space.
constexpr std::string_view lineSeparator = "\xE2\x80\xA8";
// This byte occurs in no valid UTF-8, so it cannot be mistaken for typed text, and replacing one
// byte by one byte leaves all offsets as they were.
constexpr char hiddenTilde = '\xFF';

// The lead byte tells the length and each further byte carries six bits: U+20AC becomes E2 82 AC.
// The code point is not checked here, so surrogates and values above 0x10FFFF must be kept out by
// the caller.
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
    // Leaves out "&#" or "&#x" and the semicolon: both "&#123;" and "&#x7B;" have six bytes and
    // give "123" and "7B".
    const std::string_view digits = entity.substr(hex ? 3 : 2, entity.size() - (hex ? 4 : 3));
    char32_t codePoint = 0;
    for (char digit : digits) {
        // Setting bit 0x20 makes a letter lower case, so 'B' and 'b' both give 11, and "7B"
        // becomes 7 * 16 + 11 = 123.
        const int value = digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10;
        codePoint = codePoint * (hex ? 16 : 10) + char32_t(value);
        // Stopping at the first value out of range keeps a long row of digits from wrapping around
        // to a valid code point.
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

// md4c reports every "&name;" of letters and digits; a name HTML5 does not define stays as typed.
void appendNamedEntity(std::string &out, std::string_view entity)
{
    // The view returned below points in here, so the array must live until the loop has run.
    char32_t storage[2];
    const std::u32string_view codePoints =
        htmlEntityCodePoints(entity.substr(1, entity.size() - 2), storage);
    // With no code points the loop below does nothing, so the typed form is all that is added.
    if (codePoints.empty())
        out.append(entity);
    for (char32_t codePoint : codePoints)
        appendUtf8(out, codePoint);
}

void appendEntity(std::string &out, std::string_view entity)
{
    // The shortest numeric form, such as "&#1;", has four bytes; the size test also ensures that
    // entity[1] and entity[2] exist.
    if (entity.size() > 3 && entity[1] == '#')
        appendNumericEntity(out, entity);
    else
        appendNamedEntity(out, entity);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    // The size is tested first because std::equal reads as many bytes of `text` as the prefix has.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return (a | 0x20) == (b | 0x20); });
}

QString trimmedLower(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toLower();
}

// What a "data:" address holds: a picture, some text, or neither.
struct DataAddress {
    enum class Kind { notData, picture, text, other };
    Kind kind = Kind::notData;
    std::string text; // UTF-8
};

// Text in the address's charset; US-ASCII (the default of data addresses) and unknown charsets are
// read as Latin-1 and UTF-8 respectively, both of which take ASCII as it is.
std::string decodedText(const QByteArray &bytes, const QString &charset)
{
    if (charset.isEmpty() || charset == QLatin1String("us-ascii") ||
        charset == QLatin1String("ascii"))
        return QString::fromLatin1(bytes).toStdString();
    const std::optional<QStringConverter::Encoding> encoding =
        QStringConverter::encodingForName(charset.toLatin1().constData());
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    const QString text = decoder.decode(bytes);
    return text.toStdString();
}

// Splits "data:text/plain;charset=utf-8,Hi" at the first comma into the header
// "text/plain;charset=utf-8" and the payload "Hi". Only a text payload is decoded; for a picture
// the kind is enough, since the address itself is recorded.
DataAddress dataAddress(std::string_view address)
{
    DataAddress result;
    // A fragment is not part of the data. Without '#', find gives npos and the whole address is
    // kept.
    address = address.substr(0, address.find('#'));
    if (!startsWithIgnoringCase(address, "data:"))
        return result;
    // From here on it is a data address: one without a comma, or with a media type that is neither
    // image nor text, stays `other`.
    result.kind = DataAddress::Kind::other;
    address.remove_prefix(5);
    const size_t comma = address.find(',');
    if (comma == std::string_view::npos)
        return result;
    const std::string_view header = address.substr(0, comma);
    const std::string_view payload = address.substr(comma + 1);

    QString mediaType;
    QString charset;
    bool base64 = false;
    size_t begin = 0;
    // The "<=" lets an empty header run once and leave the media type empty. After the last
    // parameter `begin` is one past the size, which ends the loop.
    for (bool first = true; begin <= header.size(); first = false) {
        const size_t end = std::min(header.find(';', begin), header.size());
        const QString parameter = trimmedLower(header.substr(begin, end - begin));
        begin = end + 1;
        // The first place is the media type even when empty, so in ";base64" the second parameter
        // is still seen as the encoding.
        if (first)
            mediaType = parameter;
        else if (parameter == QLatin1String("base64"))
            base64 = true;
        else if (parameter.startsWith(QLatin1String("charset=")))
            charset = parameter.mid(8).remove(u'"').trimmed();
    }
    // An address without a media type holds US-ASCII text.
    if (mediaType.isEmpty())
        mediaType = QStringLiteral("text/plain");
    if (mediaType.startsWith(QLatin1String("image/"))) {
        result.kind = DataAddress::Kind::picture;
    } else if (mediaType.startsWith(QLatin1String("text/"))) {
        result.kind = DataAddress::Kind::text;
        // Percent escapes are undone before base64, since characters of the base64 text, such as
        // '+' or '=', may themselves be escaped. fromRawData only refers to the payload, which
        // outlives this call.
        QByteArray bytes = QByteArray::fromPercentEncoding(
            QByteArray::fromRawData(payload.data(), qsizetype(payload.size())));
        if (base64)
            bytes = QByteArray::fromBase64(bytes);
        result.text = decodedText(bytes, charset);
    }
    return result;
}

// A code block's line as md4c reports it: columns of indentation written as spaces (md4c turns
// tabs into them), then the line's text.
struct CodeLine {
    unsigned indent = 0;
    // NUL characters seen while `content` is still unknown; `content` is later moved back by this
    // many bytes.
    unsigned nulsBeforeText = 0;
    const char *content = nullptr; // where the text starts in the parsed buffer, if known
    std::string text;
};

// The GitHub dialect without bare e-mail links.
constexpr unsigned parserFlags = MD_DIALECT_GITHUB & ~MD_FLAG_PERMISSIVEEMAILAUTOLINKS;

// Notes the first top-level block md4c opens, with the details that its whole text decides, and
// stops md4c there.
int noteFirstBlock(MD_BLOCKTYPE type, void *detail, void *userdata)
{
    // The document encloses all other blocks, so the parse has to go on past it.
    if (type == MD_BLOCK_DOC)
        return 0;
    // Only the fields that belong to the block's type are set below; the others keep their
    // defaults.
    BlockOpening &opening = *static_cast<BlockOpening *>(userdata);
    opening.type = type;
    switch (type) {
    case MD_BLOCK_UL: {
        const auto *list = static_cast<const MD_BLOCK_UL_DETAIL *>(detail);
        opening.tight = list->is_tight;
        opening.mark = list->mark;
        break;
    }
    case MD_BLOCK_OL: {
        const auto *list = static_cast<const MD_BLOCK_OL_DETAIL *>(detail);
        opening.start = list->start;
        opening.tight = list->is_tight;
        opening.mark = list->mark_delimiter;
        break;
    }
    case MD_BLOCK_H:
        opening.level = static_cast<const MD_BLOCK_H_DETAIL *>(detail)->level;
        break;
    case MD_BLOCK_CODE:
        opening.fence = static_cast<const MD_BLOCK_CODE_DETAIL *>(detail)->fence_char;
        break;
    case MD_BLOCK_TABLE:
        opening.columns = static_cast<const MD_BLOCK_TABLE_DETAIL *>(detail)->col_count;
        break;
    default:
        break;
    }
    // A callback result other than 0 makes md_parse give up.
    return 1;
}

// What an entered block's operation carries, from md4c's detail of it.
OpFields blockFields(MD_BLOCKTYPE type, const void *detail)
{
    OpFields fields;
    switch (type) {
    case MD_BLOCK_OL:
        fields.start = static_cast<const MD_BLOCK_OL_DETAIL *>(detail)->start;
        break;
    case MD_BLOCK_LI: {
        const auto *item = static_cast<const MD_BLOCK_LI_DETAIL *>(detail);
        // "[ ]" gives 1, a mark such as "[x]" gives 2, and an item without a task box gives 0.
        fields.task = item->is_task ? (item->task_mark == ' ' ? 1 : 2) : 0;
        break;
    }
    case MD_BLOCK_H:
        fields.level = static_cast<const MD_BLOCK_H_DETAIL *>(detail)->level;
        break;
    case MD_BLOCK_TABLE: {
        const auto *table = static_cast<const MD_BLOCK_TABLE_DETAIL *>(detail);
        fields.columns = table->col_count;
        // A head row and three body rows give 4.
        fields.rows = table->head_row_count + table->body_row_count;
        break;
    }
    // md4c describes head and body cells with the same detail struct.
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
        fields.align = static_cast<const MD_BLOCK_TD_DETAIL *>(detail)->align;
        break;
    default:
        break;
    }
    return fields;
}

// Records md4c's callbacks.
class MarkdownParser
{
public:
    MarkdownParser(std::string_view parsed, std::string_view original, ParsedText &out,
                   std::vector<ReportedText> &reported)
        : m_parsed(parsed), m_original(original), m_out(out), m_reported(reported),
          m_writer(out.ops)
    {
    }

    void run()
    {
        // Value-initialised, so that the members not set here, among them the reserved ABI
        // version, are zero.
        MD_PARSER callbacks{};
        callbacks.flags = parserFlags;
        callbacks.enter_block = &MarkdownParser::enterBlock;
        callbacks.leave_block = &MarkdownParser::leaveBlock;
        callbacks.enter_span = &MarkdownParser::enterSpan;
        callbacks.leave_span = &MarkdownParser::leaveSpan;
        callbacks.text = &MarkdownParser::text;
        // The callbacks are static functions; `this` passes through md4c as their user data and
        // `self` turns it back.
        md_parse(m_parsed.data(), MD_SIZE(m_parsed.size()), &callbacks, this);
    }

private:
    static MarkdownParser &self(void *userdata) { return *static_cast<MarkdownParser *>(userdata); }

    // Tells pieces that lie in the parsed buffer from those md4c holds elsewhere, such as its own
    // spaces and line feeds; only the former have a place in the source.
    [[nodiscard]] bool inParsed(const char *text) const
    {
        return text >= m_parsed.data() && text < m_parsed.data() + m_parsed.size();
    }

    // Where the element's text lies. Raw HTML blocks at the top level are no elements.
    void noteText(const char *text, size_t size)
    {
        // The document counts as depth 1, so a block directly in it has depth 2. HTML blocks
        // nested deeper still widen the range of the element around them.
        if (size == 0 || !inParsed(text) || (m_inHtmlBlock && m_depth == 2))
            return;
        const auto begin = size_t(text - m_parsed.data());
        if (m_elementText.empty()) {
            m_elementText = {begin, begin + size};
            return;
        }
        // Later pieces only widen the range, so markup lying between two pieces is covered as
        // well.
        m_elementText.begin = std::min(m_elementText.begin, begin);
        m_elementText.end = std::max(m_elementText.end, begin + size);
    }

    void endElement()
    {
        // Both lists grow together, so entry i of each belongs to the same element; its operations
        // run from the previous end to this one.
        m_out.elementEnds.push_back(m_out.ops.size());
        m_reported.push_back(m_elementText);
        // Without this reset the next element's range would begin in this one.
        m_elementText = {};
    }

    // The text as typed for a piece md4c reports: a piece of the parsed text is read from the
    // original; a piece md4c built itself can hold hidden tildes only.
    std::string_view typed(const char *text, size_t size)
    {
        // An empty piece need not have a usable pointer, so none is looked at.
        if (size == 0)
            return {};
        if (inParsed(text))
            return m_original.substr(size_t(text - m_parsed.data()), size);
        // The view returned is good only until the next built piece overwrites the buffer.
        m_scratch.assign(text, size);
        std::replace(m_scratch.begin(), m_scratch.end(), hiddenTilde, '~');
        return m_scratch;
    }

    std::string decodedAttribute(const MD_ATTRIBUTE &attribute)
    {
        // Copied, because the view may lie in `m_scratch`. The offsets md4c gives still fit, since
        // hiding tildes changes no length.
        const std::string typedText(typed(attribute.text, attribute.size));
        std::string out;
        // md4c closes the offsets with the attribute's size, so i + 1 can be read. For "a&amp;b"
        // they are 0, 1, 6, 7: the pieces "a", "&amp;" and "b" give "a&b".
        for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
            const MD_OFFSET begin = attribute.substr_offsets[i];
            const std::string_view piece =
                std::string_view(typedText).substr(begin, attribute.substr_offsets[i + 1] - begin);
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

    static int enterBlock(MD_BLOCKTYPE type, void *detail, void *userdata)
    {
        MarkdownParser &p = self(userdata);
        // Counted before the early returns, as `leaveBlock` counts down before its own; otherwise
        // the depths would drift apart.
        ++p.m_depth;
        if (type == MD_BLOCK_DOC)
            return 0;
        if (type == MD_BLOCK_HTML) {
            // No operation is written for raw HTML blocks, and while the flag is set `text` drops
            // what they hold.
            p.m_inHtmlBlock = true;
            return 0;
        }
        if (type == MD_BLOCK_CODE) {
            p.m_inCode = true;
            // `collectCode` fills the last line of the list, so there has to be one from the
            // start.
            p.m_codeLines.assign(1, CodeLine());
        }
        // Most blocks carry nothing: no fields are built for them.
        if (carriesPayload(Op::enterBlock, type))
            p.m_writer.write(Op::enterBlock, type, blockFields(type, detail));
        else
            p.m_writer.write(Op::enterBlock, type);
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
        if (type == MD_BLOCK_CODE) {
            p.m_inCode = false;
            // The source indentation is found from all lines together, so the text is written only
            // now, and before the operation that closes the block.
            p.m_writer.appendText(p.codeText());
        }
        p.m_writer.write(Op::leaveBlock, type);
        // Only the document is still open, so a top-level block has ended. A raw HTML block
        // returned earlier and ends no element.
        if (p.m_depth == 1)
            p.endElement();
        return 0;
    }

    static int enterSpan(MD_SPANTYPE type, void *detail, void *userdata)
    {
        MarkdownParser &p = self(userdata);
        if (p.m_imageDepth > 0) {
            // Inside an image other spans are ignored, but nested images are counted to find the
            // end of the outer one: an image within an image takes the count 1, 2, 1, 0.
            p.m_imageDepth += type == MD_SPAN_IMG;
            return 0;
        }
        if (type == MD_SPAN_IMG) {
            const auto *image = static_cast<MD_SPAN_IMG_DETAIL *>(detail);
            // The address is known on entering, so the image is complete here and needs no closing
            // operation.
            p.writeImage(p.decodedAttribute(image->src));
            p.m_imageDepth = 1;
            return 0;
        }
        if (type == MD_SPAN_A)
            p.writeLink(*static_cast<MD_SPAN_A_DETAIL *>(detail));
        else
            p.m_writer.write(Op::enterSpan, type);
        return 0;
    }

    static int leaveSpan(MD_SPANTYPE type, void *, void *userdata)
    {
        MarkdownParser &p = self(userdata);
        // The image's own end is handled here too: the count drops to 0 and nothing is written,
        // matching `enterSpan`.
        if (p.m_imageDepth > 0) {
            p.m_imageDepth -= type == MD_SPAN_IMG;
            return 0;
        }
        p.m_writer.write(Op::leaveSpan, type);
        return 0;
    }

    static int text(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *userdata)
    {
        MarkdownParser &p = self(userdata);
        // Comes before the returns below, so that the alt text of an image counts towards the
        // element's range although it is not recorded.
        p.noteText(text, size);
        if (p.m_inHtmlBlock || p.m_imageDepth > 0)
            return 0;
        if (p.m_inCode) {
            // Code is gathered first, because md4c's indentation has to be replaced by the typed
            // one.
            p.collectCode(type, text, size);
            return 0;
        }
        switch (type) {
        case MD_TEXT_NULLCHAR:
            p.m_writer.appendText(replacementCharacter);
            break;
        case MD_TEXT_BR:
            p.m_writer.appendText(lineSeparator);
            break;
        case MD_TEXT_SOFTBR:
            p.m_writer.appendText(" ");
            break;
        case MD_TEXT_ENTITY: {
            std::string decoded;
            // The entity is decoded into a string of its own, then joins the text before it as any
            // other piece does.
            appendEntity(decoded, p.typed(text, size));
            p.m_writer.appendText(decoded);
            break;
        }
        default: // normal text, code, inline HTML shown as typed
            p.m_writer.appendText(p.typed(text, size));
        }
        return 0;
    }

    void writeLink(const MD_SPAN_A_DETAIL &link)
    {
        // The fields are only views, so these strings must live until `write` has copied their
        // bytes.
        const std::string href = decodedAttribute(link.href);
        const std::string title = decodedAttribute(link.title);
        OpFields fields;
        fields.href = href;
        fields.title = title;
        m_writer.write(Op::enterSpan, MD_SPAN_A, fields);
    }

    void writeImage(const std::string &address)
    {
        DataAddress data = dataAddress(address);
        switch (data.kind) {
        case DataAddress::Kind::notData:
        case DataAddress::Kind::picture: {
            OpFields fields;
            // The address is recorded whole, with its fragment; `dataAddress` shortened only its
            // own view of it.
            fields.address = address;
            m_writer.write(Op::image, 0, fields);
            break;
        }
        case DataAddress::Kind::text:
            // Joins the surrounding text, so no image operation is left where the image stood.
            m_writer.appendText(data.text);
            break;
        case DataAddress::Kind::other:
            break;
        }
    }

    // A code line comes as md4c's indentation (spaces of its own), the line's text (pieces of the
    // parsed text, NUL characters apart) and a line feed of its own.
    void collectCode(MD_TEXTTYPE type, const char *text, size_t size)
    {
        CodeLine &line = m_codeLines.back();
        if (type == MD_TEXT_NULLCHAR) {
            if (!line.content)
                ++line.nulsBeforeText;
            line.text.append(replacementCharacter);
        } else if (inParsed(text)) {
            // The NUL characters stand directly before this text: after two of them, text at
            // offset 10 sets `content` to offset 8.
            if (!line.content)
                line.content = text - line.nulsBeforeText;
            line.text.append(typed(text, size));
        } else if (size == 1 && text[0] == '\n') {
            // This line feed is md4c's own and ends the line; after the last one an empty line is
            // left over, which `codeText` removes.
            m_codeLines.emplace_back();
        } else if (line.text.empty()) {
            // Sizes are added up, so the indentation may come in several pieces.
            line.indent += unsigned(size);
        } else {
            line.text.append(text, size);
        }
    }

    // The block's text as typed: md4c's spaces give way to the whitespace of the source lines, so
    // that a tab stays a tab; only the indentation the block's own rules take away is left out.
    std::string codeText()
    {
        m_codeLines.pop_back(); // begun by the last line feed
        const std::vector<size_t> starts = codeLineStarts();
        std::string code;
        for (size_t i = 0; i < m_codeLines.size(); ++i) {
            const CodeLine &line = m_codeLines[i];
            const std::optional<std::string> indentation =
                starts.empty() ? std::nullopt : sourceIndentation(starts[i], line);
            if (indentation)
                code.append(*indentation);
            else
                code.append(line.indent, ' ');
            code.append(line.text);
            // Source lines may end in CR LF, but the recorded code has a single line feed after
            // each line.
            code.push_back('\n');
        }
        return code;
    }

    // Where each line of the block starts in the parsed text; none when no line has text to tell.
    [[nodiscard]] std::vector<size_t> codeLineStarts() const
    {
        // One line whose place is known is enough: the lines of the block follow each other in the
        // source, so the others are found by counting line ends from it.
        const auto anchor = std::find_if(m_codeLines.begin(), m_codeLines.end(),
                                         [](const CodeLine &line) { return line.content; });
        if (anchor == m_codeLines.end())
            return {};
        const auto isNewline = [](char c) { return c == '\n' || c == '\r'; };
        std::vector<size_t> starts(m_codeLines.size());
        const size_t anchorIndex = size_t(anchor - m_codeLines.begin());
        size_t start = size_t(anchor->content - m_parsed.data());
        // Goes back over indentation and any container markers to the start of the source line.
        while (start > 0 && !isNewline(m_parsed[start - 1]))
            --start;
        starts[anchorIndex] = start;
        for (size_t i = anchorIndex + 1; i < starts.size(); ++i) {
            size_t next = starts[i - 1];
            while (next < m_parsed.size() && !isNewline(m_parsed[next]))
                ++next;
            // CR is skipped before LF, so the pair counts as one line end: in "ab\r\ncd" the start
            // moves from 0 to 4.
            if (next < m_parsed.size() && m_parsed[next] == '\r')
                ++next;
            if (next < m_parsed.size() && m_parsed[next] == '\n')
                ++next;
            starts[i] = next;
        }
        // The test lowers i before the body uses it, so index 0 is reached and the unsigned
        // counter does not wrap.
        for (size_t i = anchorIndex; i-- > 0;) {
            size_t previous = starts[i + 1];
            // Going backwards, LF comes before CR: from 4 in "ab\r\ncd" the position falls to 2
            // and then to the line's start at 0.
            if (previous > 0 && m_parsed[previous - 1] == '\n')
                --previous;
            if (previous > 0 && m_parsed[previous - 1] == '\r')
                --previous;
            while (previous > 0 && !isNewline(m_parsed[previous - 1]))
                --previous;
            starts[i] = previous;
        }
        return starts;
    }

    // The whitespace before a line's text that md4c counted as `line.indent` columns, as typed;
    // a tab that the block's indentation takes only part of leaves the rest as spaces.
    [[nodiscard]] std::optional<std::string> sourceIndentation(size_t start,
                                                               const CodeLine &line) const
    {
        size_t contentBegin = line.content ? size_t(line.content - m_parsed.data()) : start;
        // In a line without text, everything up to the line end is taken as possible indentation.
        if (!line.content) {
            while (contentBegin < m_parsed.size() && m_parsed[contentBegin] != '\n' &&
                   m_parsed[contentBegin] != '\r')
                ++contentBegin;
        }
        // The text lies before the supposed line start, so the lines were matched wrongly and the
        // caller falls back to spaces.
        if (contentBegin < start)
            return std::nullopt;
        const auto columnsAfter = [&](char c, unsigned column) {
            // A tab goes to the next multiple of four: from column 2, (2 + 4) & ~3 is 4.
            return c == '\t' ? (column + 4) & ~3u : column + 1;
        };
        unsigned contentColumn = 0;
        for (size_t i = start; i < contentBegin; ++i)
            contentColumn = columnsAfter(m_parsed[i], contentColumn);
        // More columns are claimed than the line has before its text; the subtraction below would
        // wrap.
        if (line.indent > contentColumn)
            return std::nullopt;
        // Columns left of this one belong to the block's own rules. Two tabs before the text make
        // 8 columns; with an indent of 4 the first tab is dropped and the second is kept.
        const unsigned firstColumn = contentColumn - line.indent;
        std::string indentation;
        unsigned column = 0;
        for (size_t i = start; i < contentBegin; ++i) {
            const char c = m_parsed[i];
            const unsigned next = columnsAfter(c, column);
            if (next > firstColumn) {
                // Something other than whitespace, such as a quote's '>', stands where indentation
                // was expected, so the columns do not fit.
                if (c != ' ' && c != '\t')
                    return std::nullopt;
                if (column >= firstColumn)
                    indentation.push_back(c);
                else
                    indentation.append(next - firstColumn, ' ');
            }
            column = next;
        }
        return indentation;
    }

    // Neither text is owned; both must outlive the parse.
    std::string_view m_parsed;
    std::string_view m_original;
    ParsedText &m_out;
    std::vector<ReportedText> &m_reported;
    ReportedText m_elementText; // of the element open
    // One writer serves the whole parse, since it remembers the open text operation that further
    // text may join.
    OpWriter m_writer;
    std::string m_scratch;
    // Open blocks, the document included.
    int m_depth = 0;
    bool m_inHtmlBlock = false;
    int m_imageDepth = 0;
    bool m_inCode = false;
    // Of the code block open; the last line is the one being filled.
    std::vector<CodeLine> m_codeLines;
};

} // namespace

// Keeps md4c from reading a single tilde as strikethrough. In "~a~~b~~" the run at 0 has length 1
// and is replaced, while the runs at 2 and 5 stay. The result tells whether `text` was changed.
bool hideSingleTildes(std::string &text)
{
    bool hidden = false;
    for (size_t at = text.find('~'); at != std::string::npos; at = text.find('~', at)) {
        size_t end = at;
        while (end < text.size() && text[end] == '~')
            ++end;
        if (end - at == 1) {
            // An escaped tilde stays, since md4c has to see it after the backslash to drop the
            // backslash.
            if (!isBackslashEscaped(text, at)) {
                text[at] = hiddenTilde;
                hidden = true;
            }
        }
        // Goes on after the whole run; from inside it, the rest of a longer run would look like a
        // single tilde.
        at = end;
    }
    return hidden;
}

void recordMarkdown(std::string_view parsed, std::string_view original, ParsedText &out,
                    std::vector<ReportedText> &reported)
{
    // `parsed` and `original` must agree in length and offsets, since pieces found in one are read
    // from the other.
    MarkdownParser(parsed, original, out, reported).run();
}

void recordOmittedTail(size_t bytes, ParsedText &out)
{
    OpFields fields;
    // A size above 32 bits is recorded as the largest number the field can hold.
    fields.omittedBytes = uint32_t(std::min<size_t>(bytes, std::numeric_limits<uint32_t>::max()));
    OpWriter(out.ops).write(Op::omitted, 0, fields);
    // Moves the last element's end past the new operation, so that it belongs to that element; the
    // list must not be empty.
    out.elementEnds.back() = out.ops.size();
}

BlockOpening firstBlockOf(std::string_view text)
{
    BlockOpening opening;
    MD_PARSER callbacks{};
    callbacks.flags = parserFlags;
    callbacks.enter_block = &noteFirstBlock;
    // md4c calls these without testing for null, so even the callbacks that do nothing must be
    // set.
    callbacks.leave_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
    callbacks.enter_span = [](MD_SPANTYPE, void *, void *) { return 0; };
    callbacks.leave_span = [](MD_SPANTYPE, void *, void *) { return 0; };
    callbacks.text = [](MD_TEXTTYPE, const MD_CHAR *, MD_SIZE, void *) { return 0; };
    // The result is not used, because stopping at the first block makes it nonzero in the usual
    // case. Text without any block leaves `opening` at its defaults.
    md_parse(text.data(), MD_SIZE(text.size()), &callbacks, &opening);
    return opening;
}
