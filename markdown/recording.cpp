#include "markdown/recording.h"

#include "base/report_unhandled.h"
#include "base/utf8_text.h"
#include "markdown/op_recorder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// How far past an edit (in UTF-16 units) the text is first converted for parsing.
constexpr qsizetype firstPartReach = 4096;

// A parse past an edit that has converted this much of the text is taken to run to its end.
constexpr size_t farParseBytes = 1024 * 1024;

// md4c decides a few things by the low byte of a line's offset in what it reads (see
// MarkdownBlockScanner::Element::offsetSensitive), so a part of the text is parsed at the offset
// it has in the whole text, modulo this.
constexpr size_t offsetCycle = 256;

// An element longer than this (in UTF-8 bytes) is parsed only up to about here. The preview shows
// 64K characters of an element, which take at most 192 KB; past that, parsing only costs, and md4c
// takes up to a tenth of a second per megabyte of one paragraph, more where its inlines are dense.
constexpr size_t maxParsedElementLength = 256 * 1024;
// The source left out of an element is noted in whole kilobytes, so that typing in it changes
// what the element shows only once in a while.
constexpr size_t omittedUnit = 1024;

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Whether the line `text` begins with opens a fenced code block with `length` times `fence`.
bool opensFence(QStringView text, char fence, unsigned length)
{
    qsizetype at = 0;
    while (at < text.size() && at < 4 && text[at] == u' ')
        ++at;
    const qsizetype fenceBegin = at;
    while (at < text.size() && text[at] == QLatin1Char(fence))
        ++at;
    if (fenceBegin > 3 || at - fenceBegin != qsizetype(length))
        return false;
    // A backtick fence's info string holds no backtick.
    for (; at < text.size() && !isLineBreak(text[at]); ++at) {
        if (fence == '`' && text[at] == u'`')
            return false;
    }
    return true;
}

// Whether the line `text` begins with might close a fence of `fence` characters, at any
// indentation: three of them are as few as any fence has.
bool mayCloseFence(QStringView text, char fence)
{
    qsizetype at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    qsizetype run = 0;
    while (at + run < text.size() && run < 3 && text[at + run] == QLatin1Char(fence))
        ++run;
    return run == 3;
}

// Replaces `target[first, last)` with `replacement`, moving the rest only once.
template <typename T>
void replaceRange(std::vector<T> &target, size_t first, size_t last,
                  const std::vector<T> &replacement)
{
    const size_t common = std::min(last - first, replacement.size());
    std::copy(replacement.begin(), replacement.begin() + qsizetype(common),
              target.begin() + qsizetype(first));
    if (replacement.size() > common) {
        target.insert(target.begin() + qsizetype(first + common),
                      replacement.begin() + qsizetype(common), replacement.end());
    } else {
        target.erase(target.begin() + qsizetype(first + common), target.begin() + qsizetype(last));
    }
}

bool sameDefinitions(std::vector<MarkdownBlockScanner::Definition>::const_iterator first,
                     std::vector<MarkdownBlockScanner::Definition>::const_iterator last,
                     const std::vector<MarkdownBlockScanner::Definition> &other)
{
    return std::equal(first, last, other.begin(), other.end(),
                      [](const auto &a, const auto &b) { return a.text == b.text; });
}

// Once in a process: a scanner that parts from md4c costs the preview speed alone, which nobody
// would trace back to it.
void reportScannerDisagreement()
{
    static std::atomic<bool> reported = false;
    if (!reported.exchange(true))
        reportUnhandled(QStringLiteral("the block scanner and md4c disagree on where a text's "
                                       "elements lie; the preview parses whole texts instead"));
}

} // namespace

ParseChange changeBetween(const ParsedText &before, const ParsedText &after)
{
    const size_t oldCount = before.elementCount();
    const size_t newCount = after.elementCount();
    const size_t common = std::min(oldCount, newCount);
    size_t prefix = 0;
    while (prefix < common && before.element(prefix) == after.element(prefix))
        ++prefix;
    size_t suffix = 0;
    while (suffix < common - prefix &&
           before.element(oldCount - 1 - suffix) == after.element(newCount - 1 - suffix))
        ++suffix;
    return {prefix, oldCount - suffix, newCount - suffix};
}

std::string ParsedText::contiguousOps() const
{
    return ops.substr(0, gapBegin) + ops.substr(gapBegin + gapLength);
}

void ParsedText::replaceOps(size_t begin, size_t length, std::string_view with)
{
    moveGapTo(begin + length);
    gapBegin = begin;
    gapLength += length;
    if (with.size() > gapLength) {
        // Room for this edit and for many more like it.
        const size_t grown = with.size() - gapLength + std::max<size_t>(ops.size() / 64, 4096);
        ops.insert(gapBegin + gapLength, grown, '\0');
        gapLength += grown;
    }
    std::memcpy(ops.data() + gapBegin, with.data(), with.size());
    gapBegin += with.size();
    gapLength -= with.size();
}

void ParsedText::moveGapTo(size_t at)
{
    char *data = ops.data();
    if (at < gapBegin)
        std::memmove(data + at + gapLength, data + at, gapBegin - at);
    else if (at > gapBegin)
        std::memmove(data + gapBegin, data + gapBegin + gapLength, at - gapBegin);
    gapBegin = at;
}

void ParsedText::clear()
{
    ops.clear();
    gapBegin = 0;
    gapLength = 0;
    elementEnds.clear();
    sources.clear();
}

MarkdownRecording::MarkdownRecording(ScannerFault fault) : m_scannerFault(std::move(fault))
{
}

ParsedText MarkdownRecording::parse(const QString &text)
{
    MarkdownRecording recording;
    recording.update(text);
    return std::move(recording.m_parsed);
}

ParseChange MarkdownRecording::update(const QString &text, const std::optional<TextEdit> &known)
{
    if (!m_parsedOnce) {
        m_parsedOnce = true;
        m_text = text;
        parseAll();
        return {0, 0, m_parsed.elementCount()};
    }
    const TextEdit edit = known ? *known : findEdit(m_text, text);
    if (edit.isEmpty()) {
        m_text = text;
        const size_t count = m_parsed.elementCount();
        return {count, count, count};
    }
    if (!m_scannerAgrees) {
        m_text = text;
        return parseAllAgain();
    }
    const Edit bytes{
        utf8Offset(edit.begin),
        size_t(utf8Length(QStringView(m_text).sliced(edit.begin, edit.oldEnd - edit.begin))),
        size_t(utf8Length(QStringView(text).sliced(edit.begin, edit.newEnd - edit.begin))), edit};
    m_text = text;
    return parseAround(bytes);
}

void MarkdownRecording::parseAll()
{
    m_part.clear();
    m_partOffset = 0;
    appendUtf8(m_part, m_text);
    m_textSize8 = m_part.size();
    MarkdownBlockScanner scanner(m_part, 0, 0);
    while (!scanner.atEnd())
        scanner.scanLine();
    scanner.finish();
    m_definitions = scanner.definitions();
    takeDefinitions();

    // The scanner follows md4c's rules, so it finds md4c's elements where md4c reads them. Should
    // the two ever part (another md4c reads otherwise), that is said once, the elements keep
    // sources within the text, every element is parsed whole, and every update parses the whole
    // text.
    const std::vector<MarkdownBlockScanner::Element> &elements = foundElements(scanner);
    m_parsed.clear();
    recordElements(0, m_part.size(), elements, m_parsed);
    m_scannerAgrees = scannerFoundMd4cElements(elements);
    if (!m_scannerAgrees) {
        reportScannerDisagreement();
        m_parsed.clear();
        recordPart(0, m_part.size(), m_parsed); // the whole text needs no definitions before it
    }
    const size_t count = m_parsed.elementCount();
    m_parsed.sources.resize(count);
    m_spans.resize(count);
    m_offsetSensitiveCount = 0;
    MarkdownBlockScanner::Element element{m_textSize8, m_textSize8, m_text.size(), m_text.size()};
    for (size_t i = 0; i < count; ++i) {
        if (i < elements.size())
            element = elements[i];
        m_parsed.sources[i] = {element.begin16, element.end16};
        m_spans[i] = {element.begin,           element.end,   element.startsClean,
                      element.offsetSensitive, element.fence, element.fenceLength};
        m_offsetSensitiveCount += element.offsetSensitive;
    }
}

ParseChange MarkdownRecording::parseAllAgain()
{
    const ParsedText before = std::move(m_parsed);
    m_parsed = ParsedText();
    parseAll();
    return changeBetween(before, m_parsed);
}

// Parses from the last element before the edit that starts clean to the first element after it
// that starts clean in the new text too, at the same bytes as before.
ParseChange MarkdownRecording::parseAround(const Edit &edit)
{
    const ptrdiff_t shift8 = ptrdiff_t(edit.inserted) - ptrdiff_t(edit.removed);
    const size_t editEnd = edit.begin + edit.inserted;
    m_textSize8 = size_t(ptrdiff_t(m_textSize8) + shift8);
    if (const std::optional<ParseChange> resized = resizeFencedCode(edit))
        return *resized;
    const size_t count = m_parsed.elementCount();
    const std::optional<size_t> restart = restartElement(edit.begin, edit.text.begin);
    const size_t first = restart.value_or(0);
    const size_t from = restart ? m_spans[first].begin : 0;
    const qsizetype from16 = restart ? m_parsed.sources[first].begin : 0;

    // Moved by other than whole cycles, an element that depends on its offset parses anew.
    size_t firstResumable = 0;
    if (m_offsetSensitiveCount > 0 && size_t(shift8) % offsetCycle != 0)
        firstResumable = lastOffsetSensitiveElement() + 1;

    // The part of the text to parse is converted to UTF-8 as far as it is likely to reach, and
    // grown to twice its length whenever the parse runs past it.
    size_t resume = count;
    qsizetype partEnd16 = lineBreakAfter(edit.text.newEnd + firstPartReach);
    m_part.clear();
    m_partOffset = from;
    appendUtf8(m_part, QStringView(m_text).sliced(from16, partEnd16 - from16));
    MarkdownBlockScanner scanner(m_part, from, from16);
    for (size_t candidate = first;; scanner.scanLine()) {
        if (scanner.atEnd()) {
            if (partEnd16 == m_text.size())
                break;
            const qsizetype grownEnd16 = lineBreakAfter(from16 + 2 * (partEnd16 - from16));
            // A parse that has run this far likely runs to the end (a fence that nothing closes):
            // room for all of the rest at once, rather than the part moved at each doubling.
            if (m_part.size() >= farParseBytes)
                m_part.reserve(m_part.size() + size_t(3 * (m_text.size() - partEnd16)));
            appendUtf8(m_part, QStringView(m_text).sliced(partEnd16, grownEnd16 - partEnd16));
            partEnd16 = grownEnd16;
            scanner.continueInto(m_part);
        }
        const size_t line = scanner.nextLine();
        if (line < editEnd)
            continue;
        const size_t oldLine = size_t(ptrdiff_t(line) - shift8);
        while (candidate < count && m_spans[candidate].begin < oldLine)
            ++candidate;
        if (candidate < count && candidate >= firstResumable &&
            m_spans[candidate].begin == oldLine && m_spans[candidate].startsClean &&
            scanner.nothingOpen()) {
            resume = candidate;
            break;
        }
    }
    scanner.finish();

    // Link reference definitions reach every link of the text: the parse of a part holds only if
    // the part defines the same links as before.
    const size_t oldTo =
        resume < count ? m_spans[resume].begin : size_t(ptrdiff_t(m_textSize8) - shift8);
    const auto byPosition = [](const MarkdownBlockScanner::Definition &definition, size_t at) {
        return definition.position < at;
    };
    const auto oldDefinitionsBegin =
        std::lower_bound(m_definitions.begin(), m_definitions.end(), from, byPosition);
    const auto oldDefinitionsEnd =
        std::lower_bound(oldDefinitionsBegin, m_definitions.end(), oldTo, byPosition);
    if (!sameDefinitions(oldDefinitionsBegin, oldDefinitionsEnd, scanner.definitions()))
        return parseAllAgain();

    const size_t to =
        resume < count ? size_t(ptrdiff_t(m_spans[resume].begin) + shift8) : m_textSize8;
    ParsedText window;
    const std::vector<MarkdownBlockScanner::Element> &elements = foundElements(scanner);
    if (!recordElements(from, to, elements, window))
        return parseAllAgain();
    if (!scannerFoundMd4cElements(elements)) {
        reportScannerDisagreement();
        return parseAllAgain();
    }
    return replaceElements(first, resume, window, elements, oldDefinitionsBegin, oldDefinitionsEnd,
                           scanner.definitions(), edit);
}

// The old elements [first, resume) give way to the elements of `window`, which the scanner found
// as `elements` with `definitions` among them in place of the old ones given; the elements after
// them move by the edit.
ParseChange
MarkdownRecording::replaceElements(size_t first, size_t resume, ParsedText &window,
                                   const std::vector<MarkdownBlockScanner::Element> &elements,
                                   Definitions::const_iterator oldDefinitionsBegin,
                                   Definitions::const_iterator oldDefinitionsEnd,
                                   const Definitions &definitions, const Edit &edit)
{
    const ptrdiff_t shift8 = ptrdiff_t(edit.inserted) - ptrdiff_t(edit.removed);
    const qsizetype shift16 = edit.text.newEnd - edit.text.oldEnd;
    // The elements at both ends of the part that came out as before keep their place.
    const size_t replaced = resume - first;
    const size_t written = window.elementCount();
    size_t lead = 0;
    while (lead < std::min(replaced, written) &&
           m_parsed.element(first + lead) == window.element(lead))
        ++lead;
    size_t trail = 0;
    while (trail < std::min(replaced, written) - lead &&
           m_parsed.element(resume - 1 - trail) == window.element(written - 1 - trail))
        ++trail;

    // Operations.
    const size_t opsBegin = first == 0 ? 0 : m_parsed.elementEnds[first - 1];
    const size_t opsEnd = resume == 0 ? 0 : m_parsed.elementEnds[resume - 1];
    m_parsed.replaceOps(opsBegin, opsEnd - opsBegin, window.ops);
    const ptrdiff_t opsShift = ptrdiff_t(window.ops.size()) - ptrdiff_t(opsEnd - opsBegin);
    for (size_t &end : window.elementEnds)
        end += opsBegin;
    replaceRange(m_parsed.elementEnds, first, resume, window.elementEnds);
    // Sources and spans.
    std::vector<SourceRange> sources;
    std::vector<Span> spans;
    sources.reserve(written);
    spans.reserve(written);
    for (size_t i = first; i < resume; ++i)
        m_offsetSensitiveCount -= m_spans[i].offsetSensitive;
    for (const MarkdownBlockScanner::Element &element : elements) {
        sources.push_back({element.begin16, element.end16});
        spans.push_back({element.begin, element.end, element.startsClean, element.offsetSensitive,
                         element.fence, element.fenceLength});
        m_offsetSensitiveCount += element.offsetSensitive;
    }
    replaceRange(m_parsed.sources, first, resume, sources);
    replaceRange(m_spans, first, resume, spans);
    for (size_t i = first + written; i < m_spans.size(); ++i) {
        m_parsed.elementEnds[i] = size_t(ptrdiff_t(m_parsed.elementEnds[i]) + opsShift);
        m_parsed.sources[i].begin += shift16;
        m_parsed.sources[i].end += shift16;
        m_spans[i].begin = size_t(ptrdiff_t(m_spans[i].begin) + shift8);
        m_spans[i].end = size_t(ptrdiff_t(m_spans[i].end) + shift8);
    }
    // Definitions.
    const auto definitionsAfter = m_definitions.erase(oldDefinitionsBegin, oldDefinitionsEnd);
    const auto inserted =
        m_definitions.insert(definitionsAfter, definitions.begin(), definitions.end());
    for (auto it = inserted + qsizetype(definitions.size()); it != m_definitions.end(); ++it)
        it->position = size_t(ptrdiff_t(it->position) + shift8);

    return {first + lead, resume - trail, first + written - trail};
}

// An edit among the lines of a fenced code block that leaves its fence as it was, writes no line
// that could close it and keeps off its last line changes that element alone, whose end moves by
// the edit: nothing after it is scanned again. A fence that nothing closes holds the rest of the
// text, which a key in it would otherwise scan to the end.
std::optional<ParseChange> MarkdownRecording::resizeFencedCode(const Edit &edit)
{
    const auto after =
        std::upper_bound(m_parsed.sources.begin(), m_parsed.sources.end(), edit.text.begin,
                         [](qsizetype at, const SourceRange &source) { return at < source.begin; });
    if (after == m_parsed.sources.begin() || !m_definitionsStandAlone)
        return std::nullopt;
    const auto element = size_t(after - m_parsed.sources.begin() - 1);
    const size_t next = element + 1;
    const ptrdiff_t shift8 = ptrdiff_t(edit.inserted) - ptrdiff_t(edit.removed);
    // The fence first: most keys land elsewhere, and finding the last element that depends on its
    // offset walks the elements.
    if (!keepsFencedCode(element, edit.text) ||
        (next < m_spans.size() && !m_spans[next].startsClean) ||
        (m_offsetSensitiveCount > 0 && size_t(shift8) % offsetCycle != 0 &&
         lastOffsetSensitiveElement() > element))
        return std::nullopt;

    const Span &span = m_spans[element];
    const qsizetype shift16 = edit.text.newEnd - edit.text.oldEnd;
    const MarkdownBlockScanner::Element resized{span.begin,
                                                size_t(ptrdiff_t(span.end) + shift8),
                                                m_parsed.sources[element].begin,
                                                m_parsed.sources[element].end + shift16,
                                                true,
                                                true,
                                                span.offsetSensitive,
                                                span.fence,
                                                span.fenceLength};
    const size_t to =
        next < m_spans.size() ? size_t(ptrdiff_t(m_spans[next].begin) + shift8) : m_textSize8;
    const qsizetype to16 =
        next < m_spans.size() ? m_parsed.sources[next].begin + shift16 : m_text.size();
    // A long block is parsed up to its head, which lies in its first bytes: only they are
    // converted.
    const bool long_ = resized.end - resized.begin > maxParsedElementLength;
    const qsizetype converted16 =
        long_ ? std::min(to16, resized.begin16 + qsizetype(maxParsedElementLength)) : to16;
    m_part.clear();
    m_partOffset = resized.begin;
    appendUtf8(m_part, QStringView(m_text).sliced(resized.begin16, converted16 - resized.begin16));
    ParsedText window;
    m_reported.clear();
    if (long_) {
        const size_t head = headLength(m_part);
        if (head == 0 || !recordHeadAlone(resized, head, window))
            return std::nullopt;
    } else if (!recordPart(resized.begin, to, window)) {
        return std::nullopt;
    }
    const auto definitions =
        std::lower_bound(m_definitions.cbegin(), m_definitions.cend(), span.begin,
                         [](const MarkdownBlockScanner::Definition &definition, size_t at) {
                             return definition.position < at;
                         });
    return replaceElements(element, next, window, {resized}, definitions, definitions, {}, edit);
}

// Whether `edit`, which begins inside the element, lies among the lines of a fenced code block
// there and keeps it as it was: its first line opens the same fence, no line the edit touched
// could close it, and the edit ends before the element's last line (its closing fence, or the
// last line of code that no fence closes).
bool MarkdownRecording::keepsFencedCode(size_t element, const TextEdit &edit) const
{
    const Span &span = m_spans[element];
    if (span.fence == '\0' || !span.startsClean)
        return false;
    const qsizetype begin16 = m_parsed.sources[element].begin;
    const qsizetype end16 = m_parsed.sources[element].end + edit.newEnd - edit.oldEnd;
    qsizetype lastLine = end16;
    while (lastLine > edit.newEnd && !isLineBreak(m_text[lastLine - 1]))
        --lastLine;
    if (lastLine <= edit.newEnd)
        return false;
    // The lines the edit touched, the first one from the element's first line on.
    qsizetype line = edit.begin;
    while (line > begin16 && !isLineBreak(m_text[line - 1]))
        --line;
    for (; line <= edit.newEnd; ++line) {
        const QStringView rest = QStringView(m_text).sliced(line, lastLine - line);
        const bool kept = line == begin16 ? opensFence(rest, span.fence, span.fenceLength)
                                          : !mayCloseFence(rest, span.fence);
        if (!kept)
            return false;
        while (line < lastLine && !isLineBreak(m_text[line]))
            ++line;
    }
    return true;
}

// The UTF-8 offset of a UTF-16 offset of the text, counted from the element before it.
size_t MarkdownRecording::utf8Offset(qsizetype offset16) const
{
    const auto after =
        std::upper_bound(m_parsed.sources.begin(), m_parsed.sources.end(), offset16,
                         [](qsizetype at, const SourceRange &source) { return at < source.begin; });
    if (after == m_parsed.sources.begin())
        return size_t(utf8Length(QStringView(m_text).first(offset16)));
    const auto element = size_t(after - m_parsed.sources.begin() - 1);
    const qsizetype begin16 = m_parsed.sources[element].begin;
    return m_spans[element].begin +
           size_t(utf8Length(QStringView(m_text).sliced(begin16, offset16 - begin16)));
}

// The last element that starts clean, on a line that the edit leaves as it was, before the edit;
// none when the parse must start at the beginning of the text.
std::optional<size_t> MarkdownRecording::restartElement(size_t editBegin,
                                                        qsizetype editBegin16) const
{
    const auto after =
        std::upper_bound(m_spans.begin(), m_spans.end(), editBegin,
                         [](size_t at, const Span &span) { return at < span.begin; });
    for (auto it = after; it != m_spans.begin();) {
        --it;
        const size_t index = size_t(it - m_spans.begin());
        // An element at the edit itself starts where it did if the edit follows a line feed.
        const qsizetype begin16 = m_parsed.sources[index].begin;
        const bool lineKept = begin16 < editBegin16 || begin16 == 0 || m_text[begin16 - 1] == u'\n';
        if (it->startsClean && lineKept)
            return index;
    }
    return std::nullopt;
}

// Where the line after `at` begins (in UTF-16 units), or the end of the text.
qsizetype MarkdownRecording::lineBreakAfter(qsizetype at) const
{
    for (; at < m_text.size(); ++at) {
        const QChar c = m_text[at];
        if (c == u'\n' || (c == u'\r' && (at + 1 == m_text.size() || m_text[at + 1] != u'\n')))
            return at + 1;
    }
    return m_text.size();
}

size_t MarkdownRecording::lastOffsetSensitiveElement() const
{
    const auto last = std::find_if(m_spans.rbegin(), m_spans.rend(),
                                   [](const Span &span) { return span.offsetSensitive; });
    return size_t(m_spans.rend() - last) - 1;
}

// The definitions as a text of their own, which a parse of a part of the text reads first. A
// definition whose lines were lazy continuation lines may read differently on its own (a line of
// '=' underlines it); then no part can be parsed alone.
void MarkdownRecording::takeDefinitions()
{
    m_definitionsText.clear();
    for (const MarkdownBlockScanner::Definition &definition : m_definitions) {
        m_definitionsText += definition.text;
        m_definitionsText += "\n\n";
    }
    MarkdownBlockScanner scanner(m_definitionsText, 0, 0);
    while (!scanner.atEnd())
        scanner.scanLine();
    scanner.finish();
    m_definitionsStandAlone =
        scanner.elements().empty() &&
        sameDefinitions(m_definitions.begin(), m_definitions.end(), scanner.definitions());
}

// The elements the scanner found, as the fault given for tests makes them.
const std::vector<MarkdownBlockScanner::Element> &
MarkdownRecording::foundElements(const MarkdownBlockScanner &scanner)
{
    if (!m_scannerFault)
        return scanner.elements();
    m_faultyElements = scanner.elements();
    m_scannerFault(m_faultyElements);
    return m_faultyElements;
}

// Whether md4c read the elements `recordElements` recorded where the scanner found them: as many,
// each one's text inside the scanner's element or in blank lines after it (a code block that no
// fence closes takes them), short of the next.
bool MarkdownRecording::scannerFoundMd4cElements(
    const std::vector<MarkdownBlockScanner::Element> &elements) const
{
    if (elements.size() != m_reported.size())
        return false;
    const auto blank = [this](size_t from, size_t to) {
        const std::string_view between =
            std::string_view(m_part).substr(from - m_partOffset, to - from);
        return between.find_first_not_of(" \t\r\n") == std::string_view::npos;
    };
    for (size_t i = 0; i < elements.size(); ++i) {
        const ReportedText &text = m_reported[i];
        const MarkdownBlockScanner::Element &element = elements[i];
        const size_t next =
            i + 1 < elements.size() ? elements[i + 1].begin : m_partOffset + m_part.size();
        if (!text.empty() && (text.begin < element.begin || text.end > next ||
                              (text.end > element.end && !blank(element.end, text.end))))
            return false;
    }
    return true;
}

// Records md4c's parse of the bytes [from, to) of the text (which `m_part` holds), which hold
// `elements`, where nothing is open at `from`, and where md4c reported each element's text (in
// `m_reported`); an element too long to parse whole is parsed on its own, up to its head. False
// when that cannot be done.
bool MarkdownRecording::recordElements(size_t from, size_t to,
                                       const std::vector<MarkdownBlockScanner::Element> &elements,
                                       ParsedText &out)
{
    m_reported.clear();
    size_t unrecorded = from;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (!headOnly(elements, i))
            continue;
        const size_t next = i + 1 < elements.size() ? elements[i + 1].begin : to;
        if (unrecorded < elements[i].begin && !recordPart(unrecorded, elements[i].begin, out))
            return false;
        if (!recordHead(elements[i], next, out))
            return false;
        unrecorded = next;
    }
    return unrecorded == to || recordPart(unrecorded, to, out);
}

// Whether element `i` is parsed up to its head alone: it is too long to parse whole, and both it
// and what follows it can be parsed apart from the rest.
bool MarkdownRecording::headOnly(const std::vector<MarkdownBlockScanner::Element> &elements,
                                 size_t i) const
{
    const MarkdownBlockScanner::Element &element = elements[i];
    return m_definitionsStandAlone && element.end - element.begin > maxParsedElementLength &&
           element.startsClean && (i + 1 == elements.size() || elements[i + 1].startsApart);
}

// Records the head of `element`, which the element after it (or the end of the part) follows at
// `next`. Should the head not open as the whole element opens (a list that a blank line further on
// makes loose, a paragraph underlined further on, a line of stars cut into a rule), or read as more
// than one element, the element is parsed whole.
bool MarkdownRecording::recordHead(const MarkdownBlockScanner::Element &element, size_t next,
                                   ParsedText &out)
{
    const size_t head = headLength(
        std::string_view(m_part).substr(element.begin - m_partOffset, element.end - element.begin));
    if (head == 0)
        return recordPart(element.begin, next, out);
    // A fenced code block opens on its first line whatever follows it; for it md4c need not
    // read the whole element to tell.
    if (element.fence == '\0') {
        const std::optional<std::string_view> whole = md4cInput(element.begin, next);
        if (!whole)
            return false;
        const BlockOpening opening = firstBlockOf(*whole);
        if (firstBlockOf(*md4cInput(element.begin, element.begin + head)) != opening)
            return recordPart(element.begin, next, out);
    }
    return recordHeadAlone(element, head, out) || recordPart(element.begin, next, out);
}

// Records the first `head` bytes of `element` as the element, the rest of it noted as left out;
// false, recording nothing, when they read as more than one element or cannot be parsed apart.
bool MarkdownRecording::recordHeadAlone(const MarkdownBlockScanner::Element &element, size_t head,
                                        ParsedText &out)
{
    const std::optional<std::string_view> headInput =
        md4cInput(element.begin, element.begin + head);
    if (!headInput)
        return false;
    const size_t opsBefore = out.ops.size();
    const size_t elementsBefore = out.elementCount();
    recordInput(*headInput, element.begin + head, out);
    if (out.elementCount() == elementsBefore + 1) {
        const size_t omitted = element.end - element.begin - head;
        recordOmittedTail((omitted + omittedUnit - 1) / omittedUnit * omittedUnit, out);
        return true;
    }
    out.ops.resize(opsBefore);
    out.elementEnds.resize(elementsBefore);
    m_reported.resize(elementsBefore);
    return false;
}

// How much of an element's `source` is parsed: up to the last line break in the last half of the
// length parsed, else up to the last space or tab there; nothing when neither is there, since a
// cut inside a word could cut a long address (a pasted image's data) that then shows as text.
size_t MarkdownRecording::headLength(std::string_view source)
{
    const std::string_view window =
        source.substr(maxParsedElementLength / 2, maxParsedElementLength / 2);
    size_t cut = window.rfind('\n');
    if (cut == std::string_view::npos)
        cut = window.find_last_of(" \t");
    return cut == std::string_view::npos ? 0 : maxParsedElementLength / 2 + cut + 1;
}

// What md4c reads to parse the bytes [from, to) of the text (which `m_part` holds), where nothing
// is open at `from`: after the text's link reference definitions, so that links resolve as in the
// whole text, and at the offset the part has in the text (modulo the cycle). None when that
// cannot be done.
std::optional<std::string_view> MarkdownRecording::md4cInput(size_t from, size_t to)
{
    const std::string_view part = std::string_view(m_part).substr(from - m_partOffset, to - from);
    if (from == 0 && to == m_textSize8)
        return part; // the whole text needs no definitions before it
    if (!m_definitionsStandAlone)
        return std::nullopt;
    m_originalBuffer = m_definitionsText;
    const size_t padding =
        (from + offsetCycle - m_originalBuffer.size() % offsetCycle) % offsetCycle;
    m_originalBuffer.append(padding, '\n');
    m_originalBuffer.append(part);
    return m_originalBuffer;
}

// Records md4c's parse of the bytes [from, to) of the text, as `md4cInput` gives it. False when
// that cannot be done.
bool MarkdownRecording::recordPart(size_t from, size_t to, ParsedText &out)
{
    const std::optional<std::string_view> original = md4cInput(from, to);
    if (original)
        recordInput(*original, to, out);
    return original.has_value();
}

// Records md4c's parse of `original`, which ends at `to` in the text, with its single tildes
// hidden from md4c; where md4c reported text goes into `m_reported` at its place in the text.
void MarkdownRecording::recordInput(std::string_view original, size_t to, ParsedText &out)
{
    const size_t reportedBefore = m_reported.size();
    if (original.find('~') == std::string_view::npos) {
        recordMarkdown(original, original, out, m_reported);
    } else {
        m_parsedBuffer.assign(original);
        hideSingleTildes(m_parsedBuffer);
        recordMarkdown(m_parsedBuffer, original, out, m_reported);
    }
    // md4c read the part at the end of `original`, after the link reference definitions, which
    // report no text.
    const ptrdiff_t shift = ptrdiff_t(to) - ptrdiff_t(original.size());
    for (auto it = m_reported.begin() + qsizetype(reportedBefore); it != m_reported.end(); ++it) {
        if (!it->empty())
            *it = {size_t(ptrdiff_t(it->begin) + shift), size_t(ptrdiff_t(it->end) + shift)};
    }
}
