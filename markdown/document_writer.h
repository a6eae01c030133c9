#pragma once

#include "markdown/style_sheet.h"
#include "markdown/styled_run.h"

#include <QTextFormat>

#include <memory>
#include <string_view>

class ElementWriter;
struct FrontMatter;
class QTextCursor;

// The empty, zero-height block that Qt needs around tables and at the document's ends.
[[nodiscard]] QTextBlockFormat spacerBlockFormat();

// Everything the sheet decides, turned once into Qt formats.
struct SheetFormats {
    explicit SheetFormats(const MarkdownStyleSheet &effectiveSheet);

    MarkdownStyleSheet sheet;
    QTextBlockFormat spacerBlock = spacerBlockFormat();
    QTextCharFormat spacerChar;
    QTextBlockFormat ruleBlock;
    QTextBlockFormat codeLineBlock;
    QTextCharFormat codeLineChar;
    QTextBlockFormat codeOpening;
    QTextBlockFormat codeClosing;
    QTextBlockFormat quoteOpening;
    QTextBlockFormat quoteClosing;
    QTextTableFormat table;
    QTextTableCellFormat cell;
    QTextCharFormat bulletChar;
    QTextCharFormat cutNoteChar; // the note under an element too long to show whole
};

// Writes recorded top-level elements into a document, one at a time, through a cursor.
class MarkdownDocumentWriter
{
public:
    MarkdownDocumentWriter(QTextCursor &cursor, const SheetFormats &formats,
                           const CodeBlockHighlighter &highlighter);
    ~MarkdownDocumentWriter();

    // Writes `ops` in new blocks after the cursor's block and leaves the cursor at the end of the
    // element's last block. The first element of the document gets no spacing above it.
    void write(std::string_view ops, bool firstInDocument);
    // Writes the front matter's keys and values as a compact table of two columns, with a thin
    // rule under it, in new blocks after the cursor's block, and leaves the cursor at the end of
    // the rule's block.
    void writeFrontMatter(const FrontMatter &frontMatter);
    // Lists and tables written so far.
    [[nodiscard]] int objectsCreated() const;

private:
    std::unique_ptr<ElementWriter> d;
};
