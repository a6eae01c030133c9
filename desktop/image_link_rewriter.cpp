#include "image_link_rewriter.h"

#include <QStringView>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// Images are read by hand rather than with QRegularExpression: their parts nest (brackets in the
// alt text, parentheses in the address), a match must stop at every line break of the text model
// (PCRE's "." takes \r and U+2028), and reading must stay linear on a megabyte-long line, where a
// backtracking engine either crawls or silently gives up.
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

bool isLineBreak(QChar c)
{
    const char16_t unit = c.unicode();
    return unit == u'\n' || unit == u'\r' || unit == u'\u2028' || unit == u'\u2029';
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

// Whether the characters at `at` and after it are a backslash and the character it escapes.
bool escapesNext(QStringView text, qsizetype at)
{
    return text[at] == u'\\' && at + 1 < text.size() && isEscapable(text[at + 1]);
}

// Whether a backslash escapes the punctuation character at `at`: an odd run of them precedes it.
bool isEscaped(QStringView text, qsizetype at)
{
    qsizetype backslashes = 0;
    while (backslashes < at && text[at - backslashes - 1] == u'\\')
        ++backslashes;
    return backslashes % 2 == 1;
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
    while (line.begin > 0 && !isLineBreak(text[line.begin - 1]))
        --line.begin;
    while (line.end < text.size() && !isLineBreak(text[line.end]))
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

// An unescaped "[" of a line, paired with the "]" that closes it as nested brackets pair up.
struct Bracket {
    qsizetype open = 0;
    qsizetype close = -1;     // none when no "]" closes it on the line
    qsizetype enclosing = -1; // index of the nearest bracket it lies in; none at the outer level
    bool opensImage = false;  // right after an unescaped "!"
};

// The brackets of a line, in the order they open; none when it holds no image opening.
std::vector<Bracket> bracketsIn(QStringView line)
{
    std::vector<Bracket> brackets;
    if (findPart(line, imageOpening) < 0)
        return brackets;
    brackets.reserve(line.count(u'['));
    std::vector<qsizetype> unclosed;
    bool afterBang = false;
    for (qsizetype at = 0; at < line.size(); ++at) {
        const QChar c = line[at];
        if (c.unicode() > u']' || (c != u'!' && c != u'[' && c != u']' && c != u'\\')) {
            afterBang = false;
        } else if (escapesNext(line, at)) {
            ++at;
            afterBang = false;
        } else if (c == u'[') {
            brackets.push_back({at, -1, unclosed.empty() ? -1 : unclosed.back(), afterBang});
            unclosed.push_back(qsizetype(brackets.size()) - 1);
            afterBang = false;
        } else {
            if (c == u']' && !unclosed.empty()) {
                brackets[unclosed.back()].close = at;
                unclosed.pop_back();
            }
            afterBang = c == u'!';
        }
    }
    return brackets;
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

// The "(" of a line paired with the ")" that closes each within its run of non-blank characters,
// where an address may hold them; so reading an address steps over a pair at once, and reading
// from every image of a line stays linear, however the pairs nest or fail to close.
class Parentheses
{
public:
    explicit Parentheses(QStringView line) : m_closing(line.size(), -1)
    {
        struct Open {
            qsizetype at;
            int deepestInside = 0;
        };
        std::vector<Open> open;
        for (qsizetype at = 0; at < line.size(); ++at) {
            const QChar c = line[at];
            if (isOrdinaryInAddress(c))
                continue;
            if (escapesNext(line, at)) {
                ++at;
            } else if (isBlank(c) || isControl(c)) {
                open.clear();
            } else if (c == u'(') {
                open.push_back({at});
            } else if (c == u')' && !open.empty()) {
                const int depth = open.back().deepestInside + 1;
                if (depth <= deepestParentheses)
                    m_closing[open.back().at] = at;
                open.pop_back();
                if (!open.empty())
                    open.back().deepestInside = std::max(open.back().deepestInside, depth);
            }
        }
    }

    // The ")" that closes the "(" at `open`; -1 when none does on its run or they nest too deep.
    [[nodiscard]] qsizetype closing(qsizetype open) const { return m_closing[open]; }

private:
    std::vector<qsizetype> m_closing; // by position; meaningful at an unescaped "(" only
};

// The end of a plain address that starts at `at`: at white space, a control character or the ")"
// that closes no "(" of its own; the parentheses inside must pair up.
std::optional<qsizetype> plainAddressEnd(QStringView line, const Parentheses &parentheses,
                                         qsizetype at)
{
    const qsizetype begin = at;
    for (; at < line.size(); ++at) {
        const QChar c = line[at];
        if (isOrdinaryInAddress(c))
            continue;
        if (escapesNext(line, at)) {
            ++at;
        } else if (c == u'(') {
            at = parentheses.closing(at);
            if (at < 0)
                return std::nullopt;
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
std::optional<LinkTail> linkTailAt(QStringView line, const Parentheses &parentheses, qsizetype open)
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
    if (image.contains(u".svg"))
        return std::nullopt;
    if (!image.contains(u"http"))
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

struct Replacement {
    Span span;
    QString text;
};

// The images and img tags of one line, read from the left, and what each becomes.
class LineRewriting
{
public:
    explicit LineRewriting(QStringView line)
        : m_line(line), m_brackets(bracketsIn(line)),
          m_linkStates(m_brackets.size(), LinkState::unread)
    {
    }

    // The matches that change, left to right and not overlapping, with their new texts.
    [[nodiscard]] std::vector<Replacement> replacements()
    {
        std::vector<Replacement> found;
        size_t bracket = 0;
        for (qsizetype from = 0;;) {
            bracket = nextImageBracket(bracket, from);
            const qsizetype image =
                bracket < m_brackets.size() ? m_brackets[bracket].open - 1 : qsizetype(-1);
            const qsizetype tag = nextTag(from);
            if (image < 0 && tag < 0)
                break;
            if (image >= 0 && (tag < 0 || image < tag)) {
                if (const std::optional<qsizetype> end = readImage(m_brackets[bracket], found))
                    from = *end;
                else
                    ++bracket;
            } else {
                from = readTag(tag, found);
            }
        }
        return found;
    }

private:
    size_t nextImageBracket(size_t bracket, qsizetype from) const
    {
        while (bracket < m_brackets.size() &&
               (!m_brackets[bracket].opensImage || m_brackets[bracket].open - 1 < from))
            ++bracket;
        return bracket;
    }

    // The end of the image whose alt text `bracket` opens, if it is one with an address.
    std::optional<qsizetype> readImage(const Bracket &bracket, std::vector<Replacement> &found)
    {
        const std::optional<LinkTail> tail = tailAfter(bracket);
        if (!tail || tail->address.size() == 0)
            return std::nullopt;
        const Span image{bracket.open - 1, tail->end};
        const Span address{tail->address.begin - image.begin, tail->address.end - image.begin};
        std::optional<QString> text = rewrittenImage(
            slice(m_line, image), address, tail->inAngleBrackets, liesInLink(bracket, image.end));
        if (text)
            found.push_back({image, std::move(*text)});
        return image.end;
    }

    std::optional<LinkTail> tailAfter(const Bracket &bracket)
    {
        const qsizetype open = bracket.close + 1;
        if (bracket.close < 0 || open >= m_line.size() || m_line[open] != u'(')
            return std::nullopt;
        if (!m_parentheses)
            m_parentheses.emplace(m_line);
        return linkTailAt(m_line, *m_parentheses, open);
    }

    // Whether the image `bracket` opens, ending at `imageEnd`, lies in the text of a link: its
    // nearest enclosing bracket is a link's and closes after the image. Linking the image again
    // would show the outer link's brackets and address as text.
    bool liesInLink(const Bracket &bracket, qsizetype imageEnd)
    {
        if (bracket.enclosing < 0)
            return false;
        const Bracket &outer = m_brackets[bracket.enclosing];
        if (outer.opensImage || outer.close < imageEnd)
            return false;
        LinkState &state = m_linkStates[bracket.enclosing];
        if (state == LinkState::unread)
            state = tailAfter(outer) ? LinkState::link : LinkState::noLink;
        return state == LinkState::link;
    }

    // The next unescaped "<img" at or after `from` that a ">" closes later on the line; -1 when
    // there is none. Both are searched for past the previous ones only, so all calls for a line
    // take time linear in its length.
    qsizetype nextTag(qsizetype from)
    {
        if (m_tag < from && m_tag != noMore) {
            m_tag = findPart(m_line, tagOpening, from);
            while (m_tag >= 0 && isEscaped(m_line, m_tag))
                m_tag = findPart(m_line, tagOpening, m_tag + 1);
            if (m_tag < 0 || closingAfter(m_tag + tagOpening.size()) < 0)
                m_tag = noMore;
        }
        return m_tag == noMore ? -1 : m_tag;
    }

    qsizetype closingAfter(qsizetype from)
    {
        if (m_closing < from && m_closing != noMore) {
            m_closing = m_line.indexOf(tagClosing, from);
            if (m_closing < 0)
                m_closing = noMore;
        }
        return m_closing == noMore ? -1 : m_closing;
    }

    // The end of the img tag at `start`, a match of `<img.*?(?:>|/>)`: its first ">".
    qsizetype readTag(qsizetype start, std::vector<Replacement> &found)
    {
        const Span tag{start, closingAfter(start + tagOpening.size()) + 1};
        if (std::optional<QString> text = rewrittenTag(slice(m_line, tag)))
            found.push_back({tag, std::move(*text)});
        return tag.end;
    }

    static constexpr qsizetype noMore = -2;
    enum class LinkState : char { unread, link, noLink };

    QStringView m_line;
    std::vector<Bracket> m_brackets;
    std::vector<LinkState> m_linkStates; // whether a bracket's "]" starts a link tail, by index
    std::optional<Parentheses> m_parentheses; // once an address is read
    qsizetype m_tag = -1;                     // the last tag found, or noMore
    qsizetype m_closing = -1;                 // the last ">" found, or noMore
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

} // namespace

QString ImageLinkRewriter::rewrite(const QString &data)
{
    RewrittenText result(data);
    try {
        CandidateLines lines(data);
        for (std::optional<Span> line = lines.next(); line; line = lines.next()) {
            for (const Replacement &replacement :
                 LineRewriting(slice(data, *line)).replacements()) {
                const Span span{line->begin + replacement.span.begin,
                                line->begin + replacement.span.end};
                result.replace(span, replacement.text);
            }
        }
    } catch (const std::exception &failure) {
        std::printf("%s\n", failure.what());
        std::fflush(stdout);
    }
    return std::move(result).finished();
}
