#pragma once

#include "base/text_edit.h"
#include "markdown/block_scanner.h"
#include "markdown/op_recorder.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------------
// The parsed text: md4c's callbacks recorded as a compact byte string of operations (see
// markdown/op_format.h), cut into top-level elements. Two elements with equal bytes are written
// identically, so comparing bytes tells which elements of the shown document are still right.

// Where a top-level element's source lies in the text, in UTF-16 units: [begin, end).
struct SourceRange {
    qsizetype begin = 0;
    qsizetype end = 0;
    bool operator==(const SourceRange &) const = default;
};

//
// The operations of a text being edited hold a gap where the last edit ended, so that the next
// edit near it moves only what lies between the two instead of everything after it (tens of MB
// for a long text). The gap always lies between two elements; offsets (`elementEnds`) leave it out.
struct ParsedText {
    std::string ops; // the operations, with `gapLength` unused bytes at `gapBegin`
    size_t gapBegin = 0;
    size_t gapLength = 0;
    std::vector<size_t> elementEnds;  // element i spans [end of i - 1, end of i)
    std::vector<SourceRange> sources; // one per element

    [[nodiscard]] size_t elementCount() const { return elementEnds.size(); }
    [[nodiscard]] std::string_view element(size_t i) const
    {
        const size_t begin = i == 0 ? 0 : elementEnds[i - 1];
        const size_t stored = begin >= gapBegin ? begin + gapLength : begin;
        return std::string_view(ops).substr(stored, elementEnds[i] - begin);
    }
    // The operations without the gap.
    [[nodiscard]] std::string contiguousOps() const;
    // The operations [begin, begin + length), whole elements, give way to `with`; the gap then
    // lies after them.
    void replaceOps(size_t begin, size_t length, std::string_view with);
    void clear();

private:
    void moveGapTo(size_t at);
};

// Which elements an update replaced: the old elements [first, oldEnd) gave way to the new
// elements [first, newEnd). The elements before `first` are unchanged; those after the change are
// byte-identical to the old ones at the same distance from the end.
struct ParseChange {
    size_t first = 0;
    size_t oldEnd = 0;
    size_t newEnd = 0;
    bool operator==(const ParseChange &) const = default;
};

// Which elements differ between two parses: the common elements at both ends are kept.
[[nodiscard]] ParseChange changeBetween(const ParsedText &before, const ParsedText &after);

// The recorded parse of a text that changes a little at a time (GitHub dialect, by md4c).
//
// An update parses again only from the last top-level element before the edit where a parse can
// start afresh, to the first element after it where the new parse agrees with the old one again:
// same bytes from there on, nothing open before it. A keystroke costs what it changes; an edit
// that changes a link reference definition, which links anywhere may use, parses everything.
// An element of several hundred KB is parsed only up to its head, where that can be done apart
// from the rest, and ends with `Op::omitted`: the preview shows no more of it, and md4c's inline
// pass over one huge paragraph would take a tenth of a second or more per keystroke.
class MarkdownRecording
{
public:
    // Changes the elements the scanner found before they are checked against md4c's reading, as a
    // scanner that parted from md4c would find them: for tests of what the recording does then.
    using ScannerFault = std::function<void(std::vector<MarkdownBlockScanner::Element> &)>;

    MarkdownRecording() = default;
    explicit MarkdownRecording(ScannerFault fault);

    [[nodiscard]] const ParsedText &parsed() const { return m_parsed; }
    [[nodiscard]] const QString &text() const { return m_text; }

    // Brings the parse up to date with `text`, which `edit` made of the current text (found by
    // comparing the two when not given). The parse afterwards equals `parse(text)`.
    ParseChange update(const QString &text, const std::optional<TextEdit> &edit = std::nullopt);

    // The parse of `text` from scratch.
    [[nodiscard]] static ParsedText parse(const QString &text);

    // Whether the scanner found the elements where md4c read them, at the last parse of the whole
    // text. When it did not, every update parses the whole text.
    [[nodiscard]] bool scannerAgrees() const { return m_scannerAgrees; }

private:
    // Where an element's source lies in `m_utf8`, and what a parse starting there needs to know.
    struct Span {
        size_t begin = 0;
        size_t end = 0;
        bool startsClean = false;
        bool offsetSensitive = false;
        char fence = '\0';
        unsigned fenceLength = 0;
    };

    // An edit in UTF-8 bytes, and in UTF-16 units.
    struct Edit {
        size_t begin = 0;
        size_t removed = 0;
        size_t inserted = 0;
        TextEdit text;
    };

    void parseAll();
    ParseChange parseAllAgain();
    ParseChange parseAround(const Edit &edit);
    [[nodiscard]] std::optional<ParseChange> resizeFencedCode(const Edit &edit);
    [[nodiscard]] bool keepsFencedCode(size_t element, const TextEdit &edit) const;
    using Definitions = std::vector<MarkdownBlockScanner::Definition>;
    ParseChange replaceElements(size_t first, size_t resume, ParsedText &window,
                                const std::vector<MarkdownBlockScanner::Element> &elements,
                                Definitions::const_iterator oldDefinitionsBegin,
                                Definitions::const_iterator oldDefinitionsEnd,
                                const Definitions &definitions, const Edit &edit);
    [[nodiscard]] size_t utf8Offset(qsizetype offset16) const;
    [[nodiscard]] std::optional<size_t> restartElement(size_t editBegin,
                                                       qsizetype editBegin16) const;
    [[nodiscard]] qsizetype lineBreakAfter(qsizetype at) const;
    [[nodiscard]] size_t lastOffsetSensitiveElement() const;
    void takeDefinitions();
    const std::vector<MarkdownBlockScanner::Element> &
    foundElements(const MarkdownBlockScanner &scanner);
    [[nodiscard]] bool
    scannerFoundMd4cElements(const std::vector<MarkdownBlockScanner::Element> &elements) const;
    bool recordElements(size_t from, size_t to,
                        const std::vector<MarkdownBlockScanner::Element> &elements,
                        ParsedText &out);
    [[nodiscard]] bool headOnly(const std::vector<MarkdownBlockScanner::Element> &elements,
                                size_t i) const;
    bool recordHead(const MarkdownBlockScanner::Element &element, size_t next, ParsedText &out);
    bool recordHeadAlone(const MarkdownBlockScanner::Element &element, size_t head,
                         ParsedText &out);
    [[nodiscard]] static size_t headLength(std::string_view source);
    [[nodiscard]] std::optional<std::string_view> md4cInput(size_t from, size_t to);
    bool recordPart(size_t from, size_t to, ParsedText &out);
    void recordInput(std::string_view original, size_t to, ParsedText &out);

    QString m_text;
    size_t m_textSize8 = 0; // its length in UTF-8
    bool m_parsedOnce = false;
    ScannerFault m_scannerFault;
    std::vector<MarkdownBlockScanner::Element> m_faultyElements;
    bool m_scannerAgrees = true;          // the scanner found md4c's elements
    std::vector<ReportedText> m_reported; // where md4c read the elements recorded last
    ParsedText m_parsed;
    std::vector<Span> m_spans; // one per element
    size_t m_offsetSensitiveCount = 0;
    std::vector<MarkdownBlockScanner::Definition> m_definitions; // in the order of the text
    std::string m_definitionsText;
    bool m_definitionsStandAlone = true;
    // The part of the text being parsed in UTF-8, from `m_partOffset` on, and what md4c reads;
    // kept between parses so that a keystroke allocates nothing large.
    std::string m_part;
    size_t m_partOffset = 0;
    std::string m_parsedBuffer;
    std::string m_originalBuffer;
};
