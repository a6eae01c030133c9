#include "preview/image_link_rewriter.h"

#include "base/report_unhandled.h"
#include "base/text_units.h"

#include <QStringView>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// Images are read by hand rather than with QRegularExpression: their parts nest (brackets in the
// alt text, parentheses in the address), which one is an image depends on the brackets before it,
// a match must stop at every line break of the text model (PCRE's "." takes \r and U+2028), and
// reading must stay linear on a megabyte-long line, where a backtracking engine either crawls or
// silently gives up.
//
// Each match is rewritten where it stands, in one pass from the left. Replacing the match's text
// everywhere instead would rewrite the same image again inside another image's alt text or inside
// a rewritten link, and would cost every replacement a walk over all the lines that repeat it.

namespace {

constexpr QStringView imageOpening = u"![";
constexpr QStringView tagOpening = u"<img";
constexpr QChar tagClosing = u'>';

// How deep parentheses may nest in a plain address, as in the renderer; deeper ones make no image.
constexpr int deepestParentheses = 32;

struct Span {
    qsizetype begin = 0;
    qsizetype end = 0; // one past the last character

    [[nodiscard]] qsizetype size() const { return end - begin; }
};

QStringView slice(QStringView text, const Span &span)
{
    return text.sliced(span.begin, span.size());
}

QString concatenated(std::initializer_list<QStringView> parts)
{
    qsizetype size = 0;
    for (QStringView part : parts)
        size += part.size();
    QString text;
    text.reserve(size);
    for (QStringView part : parts)
        text.append(part);
    return text;
}

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// The white space that may separate the parts inside an image's parentheses.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// ASCII punctuation, the characters a backslash turns into plain text.
bool isEscapable(QChar c)
{
    const char16_t unit = c.unicode();
    return (unit >= u'!' && unit <= u'/') || (unit >= u':' && unit <= u'@') ||
           (unit >= u'[' && unit <= u'`') || (unit >= u'{' && unit <= u'~');
}

// Whether the characters at `at` and after it are a backslash and the character it escapes. Called
// for every unusual character of a line, so it had better be inlined.
inline bool escapesNext(QStringView text, qsizetype at)
{
    return text[at] == u'\\' && at + 1 < text.size() && isEscapable(text[at + 1]);
}

qsizetype blanksEnd(QStringView line, qsizetype at)
{
    while (at < line.size() && isBlank(line[at]))
        ++at;
    return at;
}

Span lineAround(QStringView text, qsizetype position)
{
    Span line{position, position};
    while (line.begin > 0 && !isLineBreak(text[line.begin - 1].unicode()))
        --line.begin;
    while (line.end < text.size() && !isLineBreak(text[line.end].unicode()))
        ++line.end;
    return line;
}

// Where the short `part` first occurs in `text` from `from` on. Looking for its first character
// alone is several times faster than Qt's search on long texts, and the openings start with
// characters that are rare in prose.
qsizetype findPart(QStringView text, QStringView part, qsizetype from = 0)
{
    for (qsizetype at = text.indexOf(part.front(), from); at >= 0;
         at = text.indexOf(part.front(), at + 1)) {
        if (text.sliced(at).startsWith(part))
            return at;
    }
    return -1;
}

// The end of an address in angle brackets that starts on the "<" at `at`: past its ">". It holds
// no other "<", so addresses read from different openings never overlap.
std::optional<qsizetype> angleAddressEnd(QStringView line, qsizetype at)
{
    for (++at; at < line.size(); ++at) {
        if (escapesNext(line, at)) {
            ++at;
            continue;
        }
        if (line[at] == u'<')
            return std::nullopt;
        if (line[at] == u'>')
            return at + 1;
    }
    return std::nullopt;
}

// Whether the character cannot end, open or nest anything in an address: the usual case, told
// apart with one comparison for most text.
bool isOrdinaryInAddress(QChar c)
{
    const char16_t unit = c.unicode();
    return unit > u')' && unit != u'\\' && unit != 0x7f;
}

// The unescaped "(" of a line in order, each paired with the ")" that closes it within its run of
// non-blank characters, where an address may hold them. Reading an address steps over a pair at
// once, so reading the addresses of all the images and links of a line stays linear, however the
// pairs nest or fail to close.
class Parentheses
{
public:
    struct Pair {
        qsizetype open;
        qsizetype close = -1; // none when nothing closes it on its run or they nest too deep
        size_t next = 0;      // the first pair that opens after it closes
    };

    explicit Parentheses(QStringView line)
    {
        struct Unclosed {
            size_t pair;
            int deepestInside = 0;
        };
        std::vector<Unclosed> unclosed;
        for (qsizetype at = 0; at < line.size(); ++at) {
            const QChar c = line[at];
            if (isOrdinaryInAddress(c))
                continue;
            if (escapesNext(line, at)) {
                ++at;
            } else if (isBlank(c) || isControl(c)) {
                unclosed.clear();
            } else if (c == u'(') {
                // Counting first spares a long line the copies of a growing vector.
                if (m_pairs.empty())
                    m_pairs.reserve(line.count(u'('));
                unclosed.push_back({m_pairs.size()});
                m_pairs.push_back({at});
            } else if (c == u')' && !unclosed.empty()) {
                const int depth = unclosed.back().deepestInside + 1;
                Pair &pair = m_pairs[unclosed.back().pair];
                pair.close = depth <= deepestParentheses ? at : -1;
                pair.next = m_pairs.size();
                unclosed.pop_back();
                if (!unclosed.empty())
                    unclosed.back().deepestInside = std::max(unclosed.back().deepestInside, depth);
            }
        }
    }

    // The first pair that opens at or after `at`, by index; `at` never decreases from one call to
    // the next.
    [[nodiscard]] size_t firstFrom(qsizetype at)
    {
        while (m_first < m_pairs.size() && m_pairs[m_first].open < at)
            ++m_first;
        return m_first;
    }

    [[nodiscard]] const Pair &operator[](size_t pair) const { return m_pairs[pair]; }

private:
    std::vector<Pair> m_pairs;
    size_t m_first = 0;
};

// The end of a plain address that starts at `at`, after the start of any address read before: at
// white space, a control character or the ")" that closes no "(" of its own; the parentheses
// inside must pair up.
std::optional<qsizetype> plainAddressEnd(QStringView line, Parentheses &parentheses, qsizetype at)
{
    const qsizetype begin = at;
    for (size_t pair = parentheses.firstFrom(at); at < line.size(); ++at) {
        const QChar c = line[at];
        if (isOrdinaryInAddress(c))
            continue;
        if (escapesNext(line, at)) {
            ++at;
        } else if (c == u'(') {
            Q_ASSERT(parentheses[pair].open == at);
            if (parentheses[pair].close < 0)
                return std::nullopt;
            at = parentheses[pair].close;
            pair = parentheses[pair].next;
        } else if (c == u')' || isBlank(c) || isControl(c)) {
            break;
        }
    }
    if (at == begin)
        return std::nullopt;
    return at;
}

// The end of a title that starts at `at` ("…", '…' or (…)): past its closing mark. A title in
// parentheses holds no other unescaped "(".
//
// A title ends at the first mark like its opening one, so titles of one kind read from different
// openings overlap only at their ends, and each opening is read once for images and once for links.
std::optional<qsizetype> titleEnd(QStringView line, qsizetype at)
{
    const QChar opening = line[at];
    if (!isQuote(opening) && opening != u'(')
        return std::nullopt;
    const QChar closing = opening == u'(' ? QChar(u')') : opening;
    for (++at; at < line.size(); ++at) {
        if (escapesNext(line, at)) {
            ++at;
            continue;
        }
        if (line[at] == closing)
            return at + 1;
        if (opening == u'(' && line[at] == u'(')
            return std::nullopt;
    }
    return std::nullopt;
}

// The parenthesised part after the "]" of an image or a link.
struct LinkTail {
    qsizetype end = 0; // one past its ")"
    Span address;      // without the angle brackets of one written in them; empty when omitted
    bool inAngleBrackets = false;
};

// Reads the tail that starts on the "(" at `open`: optional blanks, an address (plain or in angle
// brackets), a title after blanks if any, optional blanks, ")". "()" alone has an empty address.
std::optional<LinkTail> linkTailAt(QStringView line, Parentheses &parentheses, qsizetype open)
{
    qsizetype at = blanksEnd(line, open + 1);
    if (at == line.size())
        return std::nullopt;
    if (line[at] == u')')
        return LinkTail{at + 1, {at, at}, false};
    const bool inAngleBrackets = line[at] == u'<';
    const std::optional<qsizetype> addressEnd =
        inAngleBrackets ? angleAddressEnd(line, at) : plainAddressEnd(line, parentheses, at);
    if (!addressEnd)
        return std::nullopt;
    const Span address = inAngleBrackets ? Span{at + 1, *addressEnd - 1} : Span{at, *addressEnd};
    at = blanksEnd(line, *addressEnd);
    if (at > *addressEnd && at < line.size()) {
        if (const std::optional<qsizetype> title = titleEnd(line, at))
            at = blanksEnd(line, *title);
    }
    if (at == line.size() || line[at] != u')')
        return std::nullopt;
    return LinkTail{at + 1, address, inAngleBrackets};
}

// A Markdown image of a line: from its "![" to the end of its tail.
struct Image {
    qsizetype begin = 0;
    LinkTail tail;
    bool inLink = false; // lies in the text of a link
};

// Whether the character can open, close or escape a bracket, or make a "[" an image's.
bool isBracketMark(QChar c)
{
    return c.unicode() <= u']' && (c == u'!' || c == u'[' || c == u']' || c == u'\\');
}

// Reads the images of a line as CommonMark resolves brackets: each unescaped "]" closes the nearest
// "[" still open; followed by a tail, the pair makes an image (after an unescaped "!") or a link,
// and no bracket in the tail counts. A link holds no other link, so once one is made, no "["
// before it opens a link any more.
//
// Each tail starts on its own "(", so reading them all takes time linear in the line's length.
class ImageReader
{
public:
    explicit ImageReader(QStringView line) : m_line(line) {}

    // The images that lie in no other image's alt text, in order.
    [[nodiscard]] std::vector<Image> images() &&
    {
        if (findPart(m_line, imageOpening) < 0)
            return {};
        // Counting first spares a long line the copies of a growing vector.
        m_open.reserve(m_line.count(u'['));
        bool afterBang = false;
        for (qsizetype at = 0; at < m_line.size(); ++at) {
            const QChar c = m_line[at];
            if (!isBracketMark(c)) {
                afterBang = false;
                continue;
            }
            if (escapesNext(m_line, at)) {
                ++at;
                afterBang = false;
                continue;
            }
            if (c == u'[')
                m_open.push_back({at, afterBang, m_images.size()});
            else if (c == u']' && !m_open.empty())
                at = close(at) - 1;
            afterBang = c == u'!';
        }
        return std::move(m_images);
    }

private:
    struct Opening {
        qsizetype at;
        bool opensImage;
        size_t imagesBefore; // how many images were made before it
    };

    // Closes the nearest opening with the "]" at `at`; where reading goes on: past the tail of the
    // image or link that makes, or right after the "]".
    qsizetype close(qsizetype at)
    {
        const Opening opening = m_open.back();
        m_open.pop_back();
        const std::optional<LinkTail> tail = tailAfter(opening, at + 1);
        if (!tail)
            return at + 1;
        if (opening.opensImage) {
            m_images.erase(m_images.begin() + qsizetype(opening.imagesBefore), m_images.end());
            m_images.push_back({opening.at - 1, *tail});
        } else {
            for (size_t inside = opening.imagesBefore; inside < m_images.size(); ++inside)
                m_images[inside].inLink = true;
            m_linksOpenFrom = tail->end;
        }
        return tail->end;
    }

    std::optional<LinkTail> tailAfter(const Opening &opening, qsizetype start)
    {
        if ((!opening.opensImage && opening.at < m_linksOpenFrom) || start == m_line.size() ||
            m_line[start] != u'(')
            return std::nullopt;
        if (!m_parentheses)
            m_parentheses.emplace(m_line);
        return linkTailAt(m_line, *m_parentheses, start);
    }

    QStringView m_line;
    std::vector<Opening> m_open;
    std::vector<Image> m_images;
    std::optional<Parentheses> m_parentheses; // once a tail is read
    qsizetype m_linksOpenFrom = 0;            // no "[" before this opens a link
};

// `address` with the suffix that makes the server send the image itself: after the path, before
// any fragment, and joined to a query that is already there.
QString withRawSuffix(QStringView address)
{
    const qsizetype fragment = address.indexOf(u'#');
    const QStringView beforeFragment = fragment < 0 ? address : address.first(fragment);
    QStringView suffix = u"?raw=true";
    if (beforeFragment.contains(u'?'))
        suffix = beforeFragment.endsWith(u'?') || beforeFragment.endsWith(u'&') ? u"raw=true"
                                                                                : u"&raw=true";
    return concatenated({beforeFragment, suffix, address.sliced(beforeFragment.size())});
}

// What a Markdown image with an address becomes: the image with the suffix in its address, wrapped
// in a link to that address unless it already lies in a link's text, when it mentions a web
// address; nothing otherwise; no replacement at all for an SVG. `address` is within `image`.
std::optional<QString> rewrittenImage(QStringView image, const Span &address, bool inAngleBrackets,
                                      bool inLink)
{
    if (findPart(image, u".svg") >= 0)
        return std::nullopt;
    if (findPart(image, u"http") < 0)
        return QString();
    const QString suffixed = withRawSuffix(slice(image, address));
    const QString linkedImage =
        concatenated({image.first(address.begin), suffixed, image.sliced(address.end)});
    if (inLink)
        return linkedImage;
    const QStringView angleOpening = inAngleBrackets ? u"<" : u"";
    const QStringView angleClosing = inAngleBrackets ? u">" : u"";
    return concatenated({u"[", linkedImage, u"](", angleOpening, suffixed, angleClosing, u")"});
}

// The end of the match of `src=['"]?([^'"]*)['"]?` starting at `start`. Every part is optional
// or a run, so the first try always succeeds and nothing is ever given back.
qsizetype srcAttributeEnd(QStringView tag, qsizetype start)
{
    qsizetype end = start + 4;
    if (end < tag.size() && isQuote(tag[end]))
        ++end;
    while (end < tag.size() && !isQuote(tag[end]))
        ++end;
    if (end < tag.size())
        ++end;
    return end;
}

// The address of the last src attribute match in the tag that mentions "http", from its first
// "http" to just before its closing quote (or the tag's ">"), with the raw suffix.
std::optional<QString> lastWebAddress(QStringView tag)
{
    std::optional<QStringView> address;
    qsizetype end = 0;
    for (qsizetype start = tag.indexOf(u"src="); start >= 0; start = tag.indexOf(u"src=", end)) {
        end = srcAttributeEnd(tag, start);
        const QStringView attribute = tag.sliced(start, end - start);
        const qsizetype web = attribute.indexOf(u"http");
        if (web >= 0)
            address = attribute.sliced(web, attribute.size() - 1 - web);
    }
    if (!address)
        return std::nullopt;
    return withRawSuffix(*address);
}

// What an img tag becomes: a linked Markdown image of its web address; none without one.
std::optional<QString> rewrittenTag(QStringView tag)
{
    const std::optional<QString> address = lastWebAddress(tag);
    if (!address)
        return std::nullopt;
    return concatenated({u"[![](", *address, u")](", *address, u")"});
}

// The text with its replacements made so far; a failure between two of them leaves it whole.
class RewrittenText
{
public:
    explicit RewrittenText(const QString &text) : m_text(text) {}

    // Puts `text` in place of `span`, which lies after every span replaced before.
    void replace(const Span &span, QStringView text)
    {
        if (m_result.isNull())
            m_result.reserve(m_text.size());
        m_result.append(slice(m_text, {m_copied, span.begin}));
        m_copied = span.begin;
        m_result.append(text);
        m_copied = span.end;
    }

    [[nodiscard]] QString finished() &&
    {
        if (m_result.isNull())
            return m_text;
        m_result.append(QStringView(m_text).sliced(m_copied));
        return std::move(m_result);
    }

private:
    const QString &m_text;
    QString m_result;
    qsizetype m_copied = 0;
};

// The images and img tags of one line, read from the left, and what each becomes.
class LineRewriting
{
public:
    explicit LineRewriting(QStringView line) : m_line(line), m_images(ImageReader(line).images()) {}

    // Puts the rewritten matches of the line, which starts at `offset` in `text`, in their places.
    // The matches are taken from the left and never overlap: of an image and an img tag that
    // overlap, the one that starts first is the match.
    void rewriteInto(RewrittenText &text, qsizetype offset)
    {
        auto image = m_images.cbegin();
        for (qsizetype from = 0;;) {
            while (image != m_images.cend() && image->begin < from)
                ++image;
            const qsizetype tag = nextTag(from);
            if (image == m_images.cend() && tag < 0)
                break;
            const bool imageFirst = image != m_images.cend() && (tag < 0 || image->begin < tag);
            const Span match = imageFirst ? Span{image->begin, image->tail.end}
                                          : Span{tag, closingAfter(tag + tagOpening.size()) + 1};
            const std::optional<QString> replacement =
                imageFirst ? rewritten(*image) : rewrittenTag(slice(m_line, match));
            if (replacement)
                text.replace({offset + match.begin, offset + match.end}, *replacement);
            from = match.end;
        }
    }

private:
    // What `image` becomes; nothing when it stays, as one with an empty address does.
    std::optional<QString> rewritten(const Image &image) const
    {
        const Span address{image.tail.address.begin - image.begin,
                           image.tail.address.end - image.begin};
        if (address.size() == 0)
            return std::nullopt;
        return rewrittenImage(slice(m_line, {image.begin, image.tail.end}), address,
                              image.tail.inAngleBrackets, image.inLink);
    }

    // The next unescaped "<img" at or after `from` that a ">" closes later on the line; -1 when
    // there is none. Both are searched for past the previous ones only, so all calls for a line
    // take time linear in its length.
    qsizetype nextTag(qsizetype from)
    {
        if (m_tag < from && m_tag != noMore) {
            m_tag = findPart(m_line, tagOpening, from);
            while (m_tag >= 0 && isBackslashEscaped(m_line, m_tag))
                m_tag = findPart(m_line, tagOpening, m_tag + 1);
            if (m_tag < 0 || closingAfter(m_tag + tagOpening.size()) < 0)
                m_tag = noMore;
        }
        return m_tag == noMore ? -1 : m_tag;
    }

    // The first ">" at or after `from`: the end of an img tag, a match of `<img.*?(?:>|/>)`.
    qsizetype closingAfter(qsizetype from)
    {
        if (m_closing < from && m_closing != noMore) {
            m_closing = m_line.indexOf(tagClosing, from);
            if (m_closing < 0)
                m_closing = noMore;
        }
        return m_closing == noMore ? -1 : m_closing;
    }

    static constexpr qsizetype noMore = -2;

    QStringView m_line;
    std::vector<Image> m_images;
    qsizetype m_tag = -1;     // the last tag found, or noMore
    qsizetype m_closing = -1; // the last ">" found, or noMore
};

// The next lines that may hold a match: those with an image opening or an img tag opening. Each
// opening is searched for past the previous one only.
class CandidateLines
{
public:
    explicit CandidateLines(QStringView text)
        : m_text(text), m_image(findPart(text, imageOpening)), m_tag(findPart(text, tagOpening))
    {
    }

    // The next such line after those given already, without its line break.
    [[nodiscard]] std::optional<Span> next()
    {
        const qsizetype image = nextOf(imageOpening, m_image);
        const qsizetype tag = nextOf(tagOpening, m_tag);
        if (image < 0 && tag < 0)
            return std::nullopt;
        const Span line = lineAround(m_text, image < 0 ? tag : tag < 0 ? image : qMin(image, tag));
        m_from = line.end;
        return line;
    }

private:
    qsizetype nextOf(QStringView part, qsizetype &found) const
    {
        if (found >= 0 && found < m_from)
            found = findPart(m_text, part, m_from);
        return found;
    }

    QStringView m_text;
    qsizetype m_from = 0;
    qsizetype m_image;
    qsizetype m_tag;
};

} // namespace

QString ImageLinkRewriter::rewrite(const QString &data)
{
    RewrittenText result(data);
    try {
        CandidateLines lines(data);
        for (std::optional<Span> line = lines.next(); line; line = lines.next())
            LineRewriting(slice(data, *line)).rewriteInto(result, line->begin);
    } catch (const std::exception &failure) {
        reportGivenUp(failure);
    }
    return std::move(result).finished();
}
