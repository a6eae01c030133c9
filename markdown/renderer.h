#pragma once

#include "base/text_edit.h"
#include "markdown/format_properties.h"
#include "markdown/front_matter.h"
#include "markdown/recording.h"
#include "markdown/style_sheet.h"
#include "markdown/styled_run.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTextDocument;
class QUrl;

// Writes Markdown (GitHub dialect, parsed by md4c) into a QTextDocument with a style sheet.
//
// The document is brought up to date by replacing only the top-level blocks whose output changed,
// so typing into a long text touches one block of a shown document instead of rebuilding it.
// The renderer owns the document's content: nothing else may edit it.
class MarkdownRenderer
{
public:
    // `document` must outlive the renderer.
    explicit MarkdownRenderer(QTextDocument *document);
    ~MarkdownRenderer();
    MarkdownRenderer(const MarkdownRenderer &) = delete;
    MarkdownRenderer &operator=(const MarkdownRenderer &) = delete;

    // Asked before each change of the document with the position where it starts: whether the
    // change is to be made with the layout suspended, so that Qt lays the document out afresh,
    // lazily, instead of first laying out everything up to the change.
    using LayoutSuspension = std::function<bool(int position)>;
    void setLayoutSuspension(LayoutSuspension suspension);

    // Code blocks are shown as the runs `highlighter` returns for them; without one, as plain text
    // in the sheet's code block style. Takes effect at the next `render`, which then rebuilds all.
    void setHighlighter(CodeBlockHighlighter highlighter);

    // Shows `markdown` drawn with `sheet`, the effective sheet (see MarkdownStyleSheet), below
    // `frontMatter` when there is one (the text then holds the block's lines blanked). `edit` made
    // `markdown` of the text of the previous call; it is found by comparing the two when not
    // given. Parses again only what the edit touched, and nothing when it is empty and no sheet
    // value differs from the previous call.
    void render(const QString &markdown, const MarkdownStyleSheet &sheet,
                const std::optional<FrontMatter> &frontMatter = std::nullopt,
                const std::optional<TextEdit> &edit = std::nullopt);

    // Takes `recording` as the parse of the text shown, in place of the parse `render` made of
    // it: `recording` holds the text given to `render` last, or one that it begins (a long text
    // shown from a parse of its head until its whole parse is ready). Writes again what differs.
    void adopt(MarkdownRecording recording);

    // How many top-level blocks the last `render` wrote; 0 when it found nothing to do.
    [[nodiscard]] int lastWrittenBlockCount() const;

    // A long text is written in parts: `render` writes the top of it, at least the first screen,
    // and the rest waits for `writePending`. Until then the document holds a prefix of the text's
    // elements, each exactly as a complete rendering has it.
    [[nodiscard]] bool hasPendingElements() const;
    // Writes waiting elements, in document order, until about `milliseconds` have passed (at least
    // one element). Returns whether some are still waiting.
    bool writePending(int milliseconds);
    // Takes the written elements that start after the document position `position` out of the
    // document again, the last first, until about `milliseconds` have passed: they wait as if they
    // had never been written. Returns whether some are still to be taken out.
    bool unwritePast(int position, int milliseconds);
    // How much of the text still waits for each part of it written, by their recordings: what
    // the height of the written part, extrapolated, says of the height of the rest. 0 when nothing
    // waits.
    [[nodiscard]] double waitingPerWritten() const;

    // Shows one paragraph of `notice` instead of a text; the next `render` writes its text anew.
    void showNotice(const QString &notice);

    // A top-level element as the document holds it: its range of positions, and its source.
    struct ElementPlace {
        int documentStart;
        int documentEnd;
        SourceRange source;
    };
    // Where the top-level element whose source (see ParsedText::sources) holds the UTF-16 offset
    // `offset` of the last rendered text lies in the document; between two elements, the one
    // before. Writes the elements up to it if they are still waiting, unless `writeWaiting` is
    // false: then nothing while it waits. Nothing before the first element either.
    [[nodiscard]] std::optional<ElementPlace> documentRangeOfSource(qsizetype offset,
                                                                    bool writeWaiting = true);
    // The source of that element, written or not: a lookup, nothing more.
    [[nodiscard]] std::optional<SourceRange> elementSourceAt(qsizetype offset) const;

private:
    void showChange(const ParseChange &change, size_t oldCount);
    [[nodiscard]] std::optional<size_t> elementIndexAt(qsizetype offset) const;

    struct State;
    std::unique_ptr<State> d;
};
