#pragma once

#include <QtGlobal>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Finds where the top-level blocks of a Markdown text (UTF-8) begin and end, by the same line
// rules as md4c 0.4.8 with its GitHub dialect, without parsing their inlines. md4c reports no
// positions, so this is how a parse learns which lines each top-level element came from, where a
// parse may start afresh, and which link reference definitions the text holds.
//
// The rules follow md4c to the letter, its quirks included (a fence opens at any indentation after
// a paragraph line; a closing fence closes a fence inside a quote without the quote's marker; a
// list item that began with two blank lines ends at its next line, decided by a byte md4c reads
// from its own line records), since a position that disagrees with md4c is a wrong position.
class MarkdownBlockScanner
{
public:
    // A top-level block that md4c reports (raw HTML blocks and paragraphs made only of link
    // reference definitions are not reported). [begin, end) runs from the start of its first line
    // to the end of its last line that holds more than spaces and tabs.
    struct Element {
        size_t begin = 0;
        size_t end = 0;
        qsizetype begin16 = 0; // the same in UTF-16 units
        qsizetype end16 = 0;
        // Nothing was open before its first line: from there on, md4c parses a part of the text
        // as it parses the whole (given the text's link reference definitions, and the part at the
        // same offset modulo 256, see `offsetSensitive`).
        bool startsClean = false;
        // Only containers were open before its first line, after a blank line, and that line
        // closed them all: md4c parses the element and those after it as it parses them in the
        // whole, though a parse of an edit may not start here (the containers' state before it
        // is not known afresh).
        bool startsApart = false;
        // md4c decided whether one of its lines stays in a list item by a byte of its records
        // that holds the low byte of a line's offset: moved by other than a multiple of 256 bytes,
        // the element may parse differently.
        bool offsetSensitive = false;
        // A fenced code block's fence, as its first line opens it: the character ('`' or '~') and
        // how many; '\0' for every other element.
        char fence = '\0';
        unsigned fenceLength = 0;
    };

    // A link reference definition, as the lines that make it up (container marks and indentation
    // left out, joined by line feeds). Parsed on its own, md4c defines the same link, unless some
    // of those lines were lazy continuation lines that read otherwise on their own.
    struct Definition {
        size_t position = 0; // where its first line's text starts
        std::string text;
    };

    // Scans `text`, a part of a whole text that begins at a line where nothing is open (the
    // beginning of the whole, or an element's begin that starts clean), at `offset` in the whole
    // (`offset16` in UTF-16 units). Positions are reported in the whole. A part that stops before
    // the end of the whole must end with a line break. `text` must outlive the scanner.
    MarkdownBlockScanner(std::string_view text, size_t offset, qsizetype offset16);

    [[nodiscard]] bool atEnd() const { return m_next >= m_text.size(); }
    // The text, grown at its end by more lines: the scan goes on into them. It holds the text
    // scanned so far unchanged (moved, perhaps).
    void continueInto(std::string_view grown) { m_text = grown; }
    // The line that `scanLine` reads next.
    [[nodiscard]] size_t nextLine() const { return m_offset + m_next; }
    // Nothing is open before the next line: it begins a top-level block if it holds any text.
    [[nodiscard]] bool nothingOpen() const;
    void scanLine();
    // Ends the scan before the next line: closes what is open and reports the last element.
    void finish();

    [[nodiscard]] const std::vector<Element> &elements() const { return m_elements; }
    [[nodiscard]] const std::vector<Definition> &definitions() const { return m_definitions; }

private:
    enum class LineType : unsigned char {
        blank,
        hr,
        atxHeading,
        setextUnderline,
        indentedCode,
        fencedCode,
        html,
        text,
        table,
        tableUnderline
    };
    enum class BlockKind : unsigned char {
        none,
        single,
        paragraph,
        setextHeading,
        table,
        code,
        html
    };

    struct Line {
        LineType type = LineType::blank;
        unsigned data = 0;
        size_t beg = 0;
        size_t end = 0;
        unsigned indent = 0;
    };

    struct Container {
        char ch = 0;
        unsigned start = 0;
        unsigned markIndent = 0;
        unsigned contentsIndent = 0;
    };

    struct LineRange {
        size_t beg;
        size_t end;
    };

    struct Block {
        BlockKind kind = BlockKind::none;
        bool topLevel = false;
        unsigned lineCount = 0;
        std::vector<LineRange> lines; // paragraphs and underlined headings only
        uint8_t recordBefore = 0;     // the last record before this block's own
        bool recordBeforeIsOffset = false;
    };

    struct Unit {
        bool open = false;
        bool reported = false;
        bool startsClean = false;
        bool startsApart = false;
        bool offsetSensitive = false;
        char fence = '\0';
        unsigned fenceLength = 0;
        size_t begin = 0;
        size_t end = 0;
        qsizetype begin16 = 0;
        qsizetype end16 = 0;
    };

    [[nodiscard]] bool nothingOpenButContainers() const;
    [[nodiscard]] char at(size_t off) const { return off < m_text.size() ? m_text[off] : '\0'; }
    [[nodiscard]] bool isNewline(size_t off) const;
    [[nodiscard]] bool isBlank(size_t off) const;
    [[nodiscard]] bool isWhitespace(size_t off) const;
    [[nodiscard]] bool atLineEnd(size_t off) const
    {
        return off >= m_text.size() || isNewline(off);
    }
    [[nodiscard]] size_t lineEnd(size_t off) const;

    // Line analysis, as md4c's md_analyze_line and md_process_line.
    void analyzeLine(size_t begin, Line &line);
    bool analyzeContinuation(Line &line, size_t &off, unsigned nParents);
    void processLine(Line &line);
    unsigned lineIndentation(unsigned totalIndent, size_t begin, size_t &end) const;
    bool isContainerMark(unsigned indent, size_t begin, size_t &end, Container &container) const;
    void takeSpaceAfterMark(Container &container, Line &line, unsigned &totalIndent,
                            size_t &off) const;
    static bool isCompatible(const Container &pivot, const Container &container);
    bool isHrLine(size_t begin, size_t &end, size_t &killer) const;
    bool isAtxHeadingLine(size_t begin, size_t &contentBegin, size_t &end, unsigned &level) const;
    bool isSetextUnderline(size_t begin, size_t &end, unsigned &level) const;
    bool isTableUnderline(size_t begin, size_t &end) const;
    bool isOpeningFence(size_t begin, size_t &end);
    bool isClosingFence(char fenceChar, size_t begin, size_t &end) const;
    int htmlBlockStart(size_t begin) const;
    bool isHtmlTag(size_t begin) const;
    int htmlBlockEnd(size_t begin, size_t &end) const;
    bool lineContains(size_t begin, std::string_view what, size_t &end) const;

    // Blocks and containers, as md4c records them.
    void startBlock(const Line &line);
    void addLine(const Line &line);
    void endBlock();
    void consumeDefinitions();
    size_t definitionLines(size_t first) const;
    void leaveContainers(size_t keep);
    void enterContainers(size_t children);
    void startUnit(bool reported);
    void reportUnit();
    void setRecord(uint8_t type, bool isOffset);

    std::string_view m_text;
    size_t m_offset;
    size_t m_next = 0;
    qsizetype m_next16;
    size_t m_lineBegin = 0;
    size_t m_lineEnd = 0; // before its line break
    qsizetype m_lineBegin16 = 0;
    bool m_lineBeganClean = false;
    bool m_lineBeganApart = false;

    std::vector<Container> m_containers;
    Line m_pivot;
    Block m_block;
    size_t m_fenceLength = 0;
    int m_htmlBlockType = 0;
    bool m_itemBeganWithTwoBlankLines = false;
    // That flag was decided by an offset's byte (see `m_lastRecordIsOffset`).
    bool m_twoBlankLinesDependOnOffset = false;
    // The type byte md4c reads from the last 8 bytes of its record buffer, to tell whether a list
    // item is still empty; for a line record that is the low byte of one of the line's offsets.
    uint8_t m_lastRecord = 0;
    bool m_lastRecordIsOffset = false;

    Unit m_unit;
    std::vector<Element> m_elements;
    std::vector<Definition> m_definitions;
};
