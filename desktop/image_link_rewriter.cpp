#include "image_link_rewriter.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// The patterns are matched by hand rather than with QRegularExpression: their "." must stop at
// every line break of the text model (PCRE's takes \r and U+2028), and each must stay linear on a
// megabyte-long line, where a backtracking engine either crawls or silently gives up.

namespace {

constexpr QStringView imageOpening = u"![";
constexpr QStringView linkMiddle = u"](";
constexpr QChar imageClosing = u')';
constexpr QStringView tagOpening = u"<img";
constexpr QChar tagClosing = u'>';
constexpr QStringView rawSuffix = u"?raw=true";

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
// alone is several times faster than Qt's search on long texts, and the openings, "](" and the
// closings start with characters that are rare in prose.
qsizetype findPart(QStringView text, QStringView part, qsizetype from = 0)
{
    for (qsizetype at = text.indexOf(part.front(), from); at >= 0;
         at = text.indexOf(part.front(), at + 1)) {
        if (text.sliced(at).startsWith(part))
            return at;
    }
    return -1;
}

// The lines of `text` that contain `part` (which holds no line break), in order, without their
// line breaks.
std::vector<Span> linesContaining(QStringView text, QStringView part)
{
    std::vector<Span> lines;
    for (qsizetype at = findPart(text, part); at >= 0; at = findPart(text, part, lines.back().end))
        lines.push_back(lineAround(text, at));
    return lines;
}

// The one match of `!\[.*\]\((.+)\)` in a line. The greedy parts make any match end at the line's
// last ")", and it needs a "](" with at least one character between it and that ")". The leftmost
// start is the first "![": a later one leaves fewer "](" to choose from, so if the first fails, all
// fail. After a match, nothing on the line is left that could close another.
std::optional<Span> markdownImageIn(QStringView line)
{
    const qsizetype start = findPart(line, imageOpening);
    const qsizetype close = line.lastIndexOf(imageClosing);
    if (start < 0 || close < 0)
        return std::nullopt;
    const qsizetype middle = findPart(line, linkMiddle, start + imageOpening.size());
    if (middle < 0 || middle + linkMiddle.size() >= close)
        return std::nullopt;
    return Span{start, close + 1};
}

// Finds a literal text in time linear in the text searched, whatever the two hold. Horspool's
// skips make the usual case fast, but a long needle against a long run of nearly matching text
// (")" after ")") costs the product of both lengths, as Qt's own search does; so once the skips
// have spent their share of comparisons, Knuth-Morris-Pratt finishes the search.
class LiteralSearch
{
public:
    explicit LiteralSearch(QStringView needle) : m_needle(needle)
    {
        m_shifts.fill(needle.size());
        for (qsizetype i = 0; i + 1 < needle.size(); ++i)
            m_shifts[needle[i].unicode() & 0xff] = needle.size() - 1 - i;
    }

    [[nodiscard]] QStringView needle() const { return m_needle; }

    // Where the needle occurs in `text`, left to right and not overlapping.
    [[nodiscard]] std::vector<qsizetype> occurrencesIn(QStringView text) const
    {
        std::vector<qsizetype> found;
        const qsizetype size = m_needle.size();
        qsizetype comparisonsLeft = 2 * (text.size() + size);
        for (qsizetype at = 0; at + size <= text.size();) {
            qsizetype unmatched = size - 1;
            while (unmatched >= 0 && text[at + unmatched] == m_needle[unmatched])
                --unmatched;
            comparisonsLeft -= size - unmatched;
            if (unmatched < 0) {
                found.push_back(at);
                at += size;
            } else {
                at += m_shifts[text[at + size - 1].unicode() & 0xff];
            }
            if (comparisonsLeft < 0) {
                appendStrictly(text, at, found);
                break;
            }
        }
        return found;
    }

private:
    // Knuth-Morris-Pratt from `from` on, with a fast jump to the needle's first character
    // whenever nothing is matched.
    void appendStrictly(QStringView text, qsizetype from, std::vector<qsizetype> &found) const
    {
        const std::vector<qsizetype> borders = bordersOfNeedle();
        qsizetype matched = 0;
        for (qsizetype i = from; i < text.size(); ++i) {
            if (matched == 0 && (i = text.indexOf(m_needle.front(), i)) < 0)
                break;
            while (matched > 0 && text[i] != m_needle[matched])
                matched = borders[matched - 1];
            if (text[i] == m_needle[matched])
                ++matched;
            if (matched == m_needle.size()) {
                found.push_back(i + 1 - matched);
                matched = 0;
            }
        }
    }

    // The longest proper border of each prefix of the needle, by the prefix's last index.
    [[nodiscard]] std::vector<qsizetype> bordersOfNeedle() const
    {
        std::vector<qsizetype> borders(m_needle.size());
        qsizetype border = 0;
        for (qsizetype i = 1; i < m_needle.size(); ++i) {
            while (border > 0 && m_needle[border] != m_needle[i])
                border = borders[border - 1];
            if (m_needle[border] == m_needle[i])
                ++border;
            borders[i] = border;
        }
        return borders;
    }

    QStringView m_needle;
    std::array<qsizetype, 256> m_shifts; // by the low byte of the text's character under the end
};

// `text` with every occurrence of the needle, left to right and not overlapping, replaced. When
// `placed` is given, it receives where the replacements landed in the result.
QString replacedAll(QStringView text, const LiteralSearch &needle, QStringView replacement,
                    std::vector<Span> *placed = nullptr)
{
    const std::vector<qsizetype> found = needle.occurrencesIn(text);
    if (found.empty())
        return text.toString();
    const qsizetype needleSize = needle.needle().size();
    QString result;
    result.reserve(text.size() + qsizetype(found.size()) * (replacement.size() - needleSize));
    qsizetype copied = 0;
    for (qsizetype at : found) {
        result.append(text.sliced(copied, at - copied));
        if (placed)
            placed->push_back({result.size(), result.size() + replacement.size()});
        result.append(replacement);
        copied = at + needleSize;
    }
    result.append(text.sliced(copied));
    return result;
}

// `line` with every match of `!\[.*\]\(` removed. There is at most one: from the first "![" to the
// last "](" after it; past that "](" no "![" can find another.
QString withoutImageOpening(QStringView line)
{
    const qsizetype start = findPart(line, imageOpening);
    const qsizetype middle = line.lastIndexOf(linkMiddle);
    if (start < 0 || middle < start + imageOpening.size())
        return line.toString();
    QString rest;
    rest.reserve(line.size() - (middle + linkMiddle.size() - start));
    rest.append(line.first(start)).append(line.sliced(middle + linkMiddle.size()));
    return rest;
}

// What a Markdown image match becomes: the image wrapped in a link when it mentions a web address,
// nothing otherwise; no replacement at all for an SVG.
std::optional<QString> linkedMarkdownImage(QStringView match)
{
    if (match.contains(u".svg"))
        return std::nullopt;
    const QString suffixed =
        replacedAll(match, LiteralSearch(u")"), concatenated({rawSuffix, u")"}));
    if (!suffixed.contains(u"http"))
        return QString();
    QString target = withoutImageOpening(suffixed);
    target.remove(imageClosing);
    return concatenated({u"[", suffixed, linkMiddle, target, u")"});
}

// Matches of `<img.*?(?:>|/>)` in a line: each runs from "<img" to the first ">" after it. With no
// ">" after one "<img", there is none after any later "<img" of the line either.
std::vector<Span> imgTagsIn(QStringView line)
{
    std::vector<Span> tags;
    for (qsizetype start = findPart(line, tagOpening); start >= 0;
         start = findPart(line, tagOpening, tags.back().end)) {
        const qsizetype close = line.indexOf(tagClosing, start + tagOpening.size());
        if (close < 0)
            break;
        tags.push_back({start, close + 1});
    }
    return tags;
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
    std::optional<QString> address;
    qsizetype end = 0;
    for (qsizetype start = tag.indexOf(u"src="); start >= 0; start = tag.indexOf(u"src=", end)) {
        end = srcAttributeEnd(tag, start);
        const QStringView attribute = tag.sliced(start, end - start);
        const qsizetype web = attribute.indexOf(u"http");
        if (web >= 0)
            address = concatenated({attribute.sliced(web, attribute.size() - 1 - web), rawSuffix});
    }
    return address;
}

// What an img tag becomes: a linked Markdown image of its web address; none without one.
std::optional<QString> linkedImageForTag(QStringView tag)
{
    const std::optional<QString> address = lastWebAddress(tag);
    if (!address)
        return std::nullopt;
    return concatenated({u"[![](", *address, u")](", *address, u")"});
}

// The matches of `!\[.*\]\((.+)\)` in `text`, in order, given the lines holding "![".
std::vector<QStringView> markdownImages(QStringView text, const std::vector<Span> &imageLines)
{
    std::vector<QStringView> matches;
    for (const Span &line : imageLines) {
        const QStringView content = slice(text, line);
        if (const std::optional<Span> image = markdownImageIn(content))
            matches.push_back(slice(content, *image));
    }
    return matches;
}

// The matches of `<img.*?(?:>|/>)` in `text`, in order, given the lines holding "<img".
std::vector<QStringView> imgTags(QStringView text, const std::vector<Span> &tagLines)
{
    std::vector<QStringView> matches;
    for (const Span &line : tagLines) {
        const QStringView content = slice(text, line);
        for (const Span &tag : imgTagsIn(content))
            matches.push_back(slice(content, tag));
    }
    return matches;
}

// What a match is to be replaced by; nothing when it stays as it is.
using Rewriting = std::optional<QString> (*)(QStringView match);

// The lines that may ever change: those holding "![" or "<img". A replace-all of a needle on the
// whole text is one on each line, since needles and their replacements never hold a line break;
// and a line holds a needle only if it holds the needle's opening, which it can gain only from a
// replacement, which needs a needle there first.
class EditableLines
{
public:
    EditableLines(const QString &text, const std::vector<Span> &imageLines,
                  const std::vector<Span> &tagLines)
        : m_text(text), m_spans(imageLines)
    {
        m_spans.insert(m_spans.end(), tagLines.begin(), tagLines.end());
        std::sort(m_spans.begin(), m_spans.end(),
                  [](const Span &a, const Span &b) { return a.begin < b.begin; });
        m_spans.erase(std::unique(m_spans.begin(), m_spans.end(),
                                  [](const Span &a, const Span &b) { return a.begin == b.begin; }),
                      m_spans.end());
        m_rewritten.resize(m_spans.size());
    }

    [[nodiscard]] qsizetype count() const { return qsizetype(m_spans.size()); }

    [[nodiscard]] QStringView text(qsizetype line) const
    {
        const std::optional<QString> &rewritten = m_rewritten[line];
        return rewritten ? QStringView(*rewritten) : slice(m_text, m_spans[line]);
    }

    void setText(qsizetype line, QString &&text) noexcept
    {
        m_rewritten[line] = std::move(text);
        m_changed = true;
    }

    [[nodiscard]] QString joined() const
    {
        if (!m_changed)
            return m_text;
        QString result;
        result.reserve(m_text.size());
        qsizetype copied = 0;
        for (qsizetype line = 0; line < count(); ++line) {
            result.append(slice(m_text, {copied, m_spans[line].begin})).append(text(line));
            copied = m_spans[line].end;
        }
        result.append(QStringView(m_text).sliced(copied));
        return result;
    }

private:
    QString m_text;
    std::vector<Span> m_spans;
    std::vector<std::optional<QString>> m_rewritten;
    bool m_changed = false;
};

// Polynomial hashes modulo 2^64. Different strings may share one; the index then reports a needle
// that is not there, which costs a useless search and never a missed replacement.
constexpr quint64 hashBase = 1099511628211ULL;

quint64 hashOf(QStringView text)
{
    quint64 hash = 0;
    for (QChar c : text)
        hash = hash * hashBase + c.unicode();
    return hash;
}

quint64 keyOf(quint64 hash, qsizetype size)
{
    return hash ^ (quint64(size) * 0x9E3779B97F4A7C15ULL);
}

// Hashes of substrings that begin at ever later positions and are at most `longest` characters
// long. Only the prefix hashes within reach are kept, so a long line costs no memory of its size.
class SubstringHashes
{
public:
    SubstringHashes(QStringView text, qsizetype longest, const std::vector<quint64> &powers)
        : m_text(text), m_prefixes(std::bit_ceil(size_t(longest) + 1)),
          m_mask(m_prefixes.size() - 1), m_powers(powers)
    {
    }

    // `span` must not begin before the beginning of a span asked for earlier.
    [[nodiscard]] quint64 of(const Span &span)
    {
        while (m_computed < span.end) {
            const quint64 previous = m_prefixes[m_computed & m_mask];
            m_prefixes[(m_computed + 1) & m_mask] =
                previous * hashBase + m_text[m_computed].unicode();
            ++m_computed;
        }
        return m_prefixes[span.end & m_mask] -
               m_prefixes[span.begin & m_mask] * m_powers[span.size()];
    }

private:
    QStringView m_text;
    std::vector<quint64> m_prefixes; // of the text's first i characters, at i & m_mask
    size_t m_mask;
    qsizetype m_computed = 0;
    const std::vector<quint64> &m_powers;
};

// Needles longer than this are not indexed but looked for at their turn in every line long enough
// to hold them. There are few of them (each is a line of the input at least this long), and it
// bounds how far around a change a line must be indexed again.
constexpr qsizetype longestIndexedNeedle = 4096;

// The distinct needles of one pass, found in a text by their hashes. Every needle begins with
// `opening` and ends with `closing`, so a text is hashed only from each opening to the closings
// that sit at a needle's length from it (or at each needle length, when there are fewer of those).
class NeedleIndex
{
public:
    NeedleIndex(const std::vector<QStringView> &matches, QStringView opening, QChar closing)
        : m_opening(opening), m_closing(closing)
    {
        QHash<QStringView, int> ids;
        for (QStringView match : matches) {
            auto id = ids.constFind(match);
            if (id == ids.cend())
                id = ids.insert(match, addNeedle(match));
            m_needleOf.push_back(*id);
        }
        std::sort(m_sizes.begin(), m_sizes.end());
        m_sizes.erase(std::unique(m_sizes.begin(), m_sizes.end()), m_sizes.end());
        const qsizetype longest = m_sizes.empty() ? 0 : m_sizes.back();
        m_isSize.assign(longest + 1, false);
        for (qsizetype size : m_sizes)
            m_isSize[size] = true;
        m_powers.assign(longest + 1, 1);
        for (size_t i = 1; i < m_powers.size(); ++i)
            m_powers[i] = m_powers[i - 1] * hashBase;
    }

    [[nodiscard]] int needleOf(size_t match) const { return m_needleOf[match]; }
    [[nodiscard]] int needleCount() const { return int(m_indexed.size()); }
    [[nodiscard]] bool isIndexed(int needle) const { return m_indexed[needle]; }

    // How far from a change an indexed needle that overlaps it can begin or end.
    [[nodiscard]] qsizetype reach() const { return m_sizes.empty() ? 0 : m_sizes.back() - 1; }

    // The indexed needles that may occur in `text`: each one that does, and seldom one that does
    // not.
    [[nodiscard]] std::vector<int> foundIn(QStringView text) const
    {
        std::vector<int> found;
        if (m_sizes.empty())
            return found;
        SubstringHashes hashes(text, m_sizes.back(), m_powers);
        const std::vector<qsizetype> closings = closingsIn(text);
        for (qsizetype begin = findPart(text, m_opening); begin >= 0;
             begin = findPart(text, m_opening, begin + 1)) {
            const Span ends{begin + m_sizes.front() - 1,
                            std::min(begin + m_sizes.back(), text.size())};
            if (ends.begin >= ends.end)
                break;
            const auto first = std::lower_bound(closings.begin(), closings.end(), ends.begin);
            const auto last = std::lower_bound(first, closings.end(), ends.end);
            if (size_t(last - first) <= m_sizes.size()) {
                for (auto end = first; end != last; ++end)
                    if (m_isSize[*end + 1 - begin])
                        probe(hashes, {begin, *end + 1}, found);
            } else {
                for (qsizetype size : m_sizes)
                    if (begin + size <= text.size() && text[begin + size - 1] == m_closing)
                        probe(hashes, {begin, begin + size}, found);
            }
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }

private:
    int addNeedle(QStringView needle)
    {
        const int id = needleCount();
        const bool indexed = needle.size() <= longestIndexedNeedle;
        m_indexed.push_back(indexed);
        if (indexed) {
            m_needlesByKey[keyOf(hashOf(needle), needle.size())].push_back(id);
            m_sizes.push_back(needle.size());
        }
        return id;
    }

    [[nodiscard]] std::vector<qsizetype> closingsIn(QStringView text) const
    {
        std::vector<qsizetype> closings;
        for (qsizetype at = text.indexOf(m_closing); at >= 0; at = text.indexOf(m_closing, at + 1))
            closings.push_back(at);
        return closings;
    }

    void probe(SubstringHashes &hashes, const Span &candidate, std::vector<int> &found) const
    {
        const quint64 key = keyOf(hashes.of(candidate), candidate.size());
        const auto needles = m_needlesByKey.constFind(key);
        if (needles != m_needlesByKey.cend())
            found.insert(found.end(), needles->begin(), needles->end());
    }

    QStringView m_opening;
    QChar m_closing;
    std::vector<int> m_needleOf;
    std::vector<bool> m_indexed;
    QHash<quint64, std::vector<int>> m_needlesByKey;
    std::vector<qsizetype> m_sizes; // of the indexed needles; distinct, ascending once built
    std::vector<bool> m_isSize;
    std::vector<quint64> m_powers;
};

// The parts of a text of `size` characters that hold every needle of at most `reach` + 1
// characters overlapping one of the `placed` spans (in order), merged where they meet.
std::vector<Span> surroundings(const std::vector<Span> &placed, qsizetype reach, qsizetype size)
{
    std::vector<Span> parts;
    for (const Span &span : placed) {
        const Span part{std::max<qsizetype>(0, span.begin - reach),
                        std::min(size, span.end + reach)};
        if (!parts.empty() && part.begin <= parts.back().end)
            parts.back().end = part.end;
        else
            parts.push_back(part);
    }
    return parts;
}

struct ChangedLine {
    qsizetype line;
    std::vector<Span> placed; // where the replacements landed in its new text
};

// One replace-all on the lines that may hold its needle. The new texts are all made before any is
// stored, so a failure leaves the text as it was before this replacement.
std::vector<ChangedLine> replaceOnLines(EditableLines &lines, std::vector<qsizetype> targets,
                                        const LiteralSearch &needle, QStringView replacement)
{
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    std::vector<ChangedLine> changed;
    std::vector<QString> texts;
    for (qsizetype line : targets) {
        std::vector<Span> placed;
        QString text = replacedAll(lines.text(line), needle, replacement, &placed);
        if (placed.empty())
            continue;
        changed.push_back({line, std::move(placed)});
        texts.push_back(std::move(text));
    }
    for (size_t i = 0; i < changed.size(); ++i)
        lines.setText(changed[i].line, std::move(texts[i]));
    return changed;
}

std::vector<qsizetype> linesAtLeast(const EditableLines &lines, qsizetype size)
{
    std::vector<qsizetype> found;
    for (qsizetype line = 0; line < lines.count(); ++line)
        if (lines.text(line).size() >= size)
            found.push_back(line);
    return found;
}

// Replaces each match of the input in turn by its rewriting, as a replace-all on the whole text
// would, but looks only at the lines the index says may hold it, and rewrites a match only when
// some line does. Around each change a line is indexed again, since the new text may form needles
// of later turns with its surroundings; needles it destroyed stay indexed, which costs only a
// useless search.
void replaceInTurn(EditableLines &lines, const std::vector<QStringView> &matches,
                   Rewriting rewriting, QStringView opening, QChar closing)
{
    if (matches.empty())
        return;
    const NeedleIndex index(matches, opening, closing);
    std::vector<std::vector<qsizetype>> linesWith(index.needleCount());
    const auto record = [&](qsizetype line, const Span &part) {
        for (int needle : index.foundIn(slice(lines.text(line), part)))
            linesWith[needle].push_back(line);
    };
    for (qsizetype line = 0; line < lines.count(); ++line)
        if (findPart(lines.text(line), opening) >= 0)
            record(line, {0, lines.text(line).size()});
    for (size_t turn = 0; turn < matches.size(); ++turn) {
        const int needle = index.needleOf(turn);
        const std::vector<qsizetype> targets = index.isIndexed(needle)
                                                   ? std::exchange(linesWith[needle], {})
                                                   : linesAtLeast(lines, matches[turn].size());
        if (targets.empty())
            continue;
        const std::optional<QString> replacement = rewriting(matches[turn]);
        if (!replacement)
            continue;
        const std::vector<ChangedLine> changed =
            replaceOnLines(lines, targets, LiteralSearch(matches[turn]), *replacement);
        if (turn + 1 == matches.size())
            break;
        for (const ChangedLine &change : changed)
            for (const Span &part :
                 surroundings(change.placed, index.reach(), lines.text(change.line).size()))
                record(change.line, part);
    }
}

} // namespace

QString ImageLinkRewriter::rewrite(const QString &data)
{
    std::optional<EditableLines> lines;
    try {
        const std::vector<Span> imageLines = linesContaining(data, imageOpening);
        const std::vector<Span> tagLines = linesContaining(data, tagOpening);
        lines.emplace(data, imageLines, tagLines);
        replaceInTurn(*lines, markdownImages(data, imageLines), linkedMarkdownImage, imageOpening,
                      imageClosing);
        replaceInTurn(*lines, imgTags(data, tagLines), linkedImageForTag, tagOpening, tagClosing);
    } catch (const std::exception &failure) {
        std::printf("%s\n", failure.what());
        std::fflush(stdout);
    }
    return lines ? lines->joined() : data;
}
