#include "markdown/renderer.h"

#include "markdown/document_writer.h"
#include "markdown/element_lengths.h"
#include "markdown/front_matter.h"
#include "markdown/recording.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Qt never forgets a format, and every list or table written anew brings new ones (a few hundred
// bytes each). Once edits have written a quarter as many of them as the text holds (at least this
// many), the document is cleared and written afresh, so that a long session keeps its memory.
constexpr int rewrittenObjectsBeforeCompaction = 2000;
// `render` writes elements until it has written this much of their recording (several screens);
// the rest waits for `writePending`. An edit that needs more than this written at once is cut at
// the edit in the same way.
constexpr size_t promptlyWrittenBytes = 24 * 1024;
// Elements taken out of the document at a time, the last first: Qt removes a long stretch of
// blocks at a cost it does not bound.
constexpr size_t unwrittenPerStep = 256;

} // namespace

struct MarkdownRenderer::State {
    QTextDocument *document;
    CodeBlockHighlighter highlighter;
    LayoutSuspension layoutSuspension;
    bool highlighterChanged = false;
    std::optional<MarkdownStyleSheet> givenSheet;
    std::optional<SheetFormats> formats;
    MarkdownRecording recording;
    ElementLengths lengths; // characters of each written element
    // The front matter shown above the elements, and the characters it takes.
    std::optional<FrontMatter> header;
    int headerLength = 0;
    std::vector<int> written;
    bool prepared = false;
    int lastWritten = 0;
    // Lists and tables since the document was last cleared: written as the text's own, and written
    // again by edits, or after having been taken out again (see unwritePast).
    int objectsWritten = 0;
    int objectsRewritten = 0;
    size_t everWritten = 0; // how many elements have been written at most

    // The document starts and ends with a spacer, so that every element sits between two blocks.
    void prepare()
    {
        document->clear();
        QTextCursor cursor(document);
        cursor.setBlockFormat(spacerBlockFormat());
        cursor.insertBlock(spacerBlockFormat(), QTextCharFormat());
        lengths.clear();
        header.reset();
        headerLength = 0;
        objectsWritten = 0;
        objectsRewritten = 0;
        everWritten = 0;
        prepared = true;
    }

    [[nodiscard]] int elementStart(size_t index) const
    {
        return 1 + headerLength + lengths.startOf(index);
    }

    // Shows `frontMatter` above the elements, in place of what was shown there; true when that
    // changed anything.
    bool showHeader(const std::optional<FrontMatter> &frontMatter)
    {
        if (frontMatter == header)
            return false;
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        const int end = 1 + headerLength;
        const QTextCharFormat followingFormat = document->findBlock(end).charFormat();
        if (headerLength > 0) {
            cursor.setPosition(1);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        cursor.setPosition(0);
        if (frontMatter)
            MarkdownDocumentWriter(cursor, *formats, highlighter).writeFrontMatter(*frontMatter);
        headerLength = cursor.position();
        cursor.setPosition(cursor.position() + 1);
        cursor.setBlockCharFormat(followingFormat);
        cursor.endEditBlock();
        header = frontMatter;
        return true;
    }
    [[nodiscard]] size_t writtenCount() const { return lengths.size(); }

    // Replaces the written elements [first, removedEnd) by the parse's elements from `first` on,
    // as long as `more` allows (it is asked before each element but the first, with the bytes of
    // recording written so far). Returns how many it wrote.
    size_t replace(size_t first, size_t removedEnd, size_t newEnd,
                   const std::function<bool(size_t)> &more)
    {
        const ParsedText &next = recording.parsed();
        const size_t writtenBefore = writtenCount();
        const int start = elementStart(first);
        const QSizeF pageSize = document->pageSize();
        const bool suspended = layoutSuspension && layoutSuspension(start);
        if (suspended)
            document->setPageSize(QSizeF(0, 0)); // a null size: Qt lays nothing out
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        const int end = elementStart(removedEnd);
        // Qt keeps a block's char format in the character before the block, which goes with the
        // removed text; the first kept block gets it back below.
        const QTextCharFormat followingFormat = document->findBlock(end).charFormat();
        if (end > start) {
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        cursor.setPosition(start - 1);
        MarkdownDocumentWriter writer(cursor, *formats, highlighter);
        written.clear();
        size_t bytes = 0;
        for (size_t i = first; i < newEnd && (i == first || more(bytes)); ++i) {
            const int before = cursor.position();
            writer.write(next.element(i), i == 0);
            written.push_back(cursor.position() - before);
            bytes += next.element(i).size();
        }
        cursor.setPosition(cursor.position() + 1);
        cursor.setBlockCharFormat(followingFormat);
        cursor.endEditBlock();
        if (suspended)
            document->setPageSize(pageSize);
        (first < std::max(writtenBefore, everWritten) ? objectsRewritten : objectsWritten) +=
            writer.objectsCreated();
        lengths.replace(first, removedEnd - first, written);
        everWritten = std::max(everWritten, writtenCount());
        return written.size();
    }

    // How many written elements start at or before the document position `position`.
    [[nodiscard]] size_t writtenStartingBy(int position) const
    {
        size_t low = 0;
        size_t high = writtenCount();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (elementStart(middle) <= position)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    // Writes waiting elements while `more` allows.
    size_t writeWaiting(const std::function<bool(size_t)> &more)
    {
        const size_t count = recording.parsed().elementCount();
        const size_t at = writtenCount();
        return at < count ? replace(at, at, count, more) : 0;
    }

    // The bytes of recording that the elements [first, end) of the parse take.
    [[nodiscard]] size_t bytesOf(size_t first, size_t end) const
    {
        const ParsedText &parsed = recording.parsed();
        if (end <= first)
            return 0;
        return parsed.elementEnds[end - 1] - (first == 0 ? 0 : parsed.elementEnds[first - 1]);
    }
};

namespace {

bool promptly(size_t bytes)
{
    return bytes < promptlyWrittenBytes;
}

} // namespace

MarkdownRenderer::MarkdownRenderer(QTextDocument *document) : d(std::make_unique<State>())
{
    d->document = document;
    document->setUndoRedoEnabled(false);
}

MarkdownRenderer::~MarkdownRenderer() = default;

void MarkdownRenderer::setLayoutSuspension(LayoutSuspension suspension)
{
    d->layoutSuspension = std::move(suspension);
}

void MarkdownRenderer::setHighlighter(CodeBlockHighlighter highlighter)
{
    d->highlighter = std::move(highlighter);
    d->highlighterChanged = true;
}

void MarkdownRenderer::render(const QString &markdown, const MarkdownStyleSheet &sheet,
                              const std::optional<FrontMatter> &frontMatter,
                              const std::optional<TextEdit> &known)
{
    const TextEdit edit = known ? *known : findEdit(d->recording.text(), markdown);
    const bool sheetChanged = !d->givenSheet || !(*d->givenSheet == sheet);
    const bool compact =
        d->objectsRewritten > std::max(rewrittenObjectsBeforeCompaction, d->objectsWritten / 4);
    const bool rewriteAll = sheetChanged || d->highlighterChanged || !d->prepared || compact;
    if (!rewriteAll && edit.isEmpty()) {
        d->lastWritten = d->showHeader(frontMatter) ? 1 : 0;
        return;
    }
    if (sheetChanged) {
        d->givenSheet = sheet;
        d->formats.emplace(sheet);
        d->document->setIndentWidth(d->formats->sheet.listIndent);
    }
    d->highlighterChanged = false;
    const size_t oldCount = d->recording.parsed().elementCount();
    const ParseChange change = d->recording.update(markdown, edit);
    if (rewriteAll) {
        d->prepare();
        d->showHeader(frontMatter);
        d->lastWritten = int(d->writeWaiting(promptly));
        return;
    }
    d->lastWritten = d->showHeader(frontMatter) ? 1 : 0;
    showChange(change, oldCount);
}

void MarkdownRenderer::adopt(MarkdownRecording recording)
{
    const size_t oldCount = d->recording.parsed().elementCount();
    const ParseChange change = changeBetween(d->recording.parsed(), recording.parsed());
    d->recording = std::move(recording);
    d->lastWritten = 0;
    if (d->prepared)
        showChange(change, oldCount);
}

// Writes the elements `change` replaced, of `oldCount` before it, if they were written.
void MarkdownRenderer::showChange(const ParseChange &change, size_t oldCount)
{
    const size_t newCount = d->recording.parsed().elementCount();
    size_t first = change.first;
    size_t oldEnd = change.oldEnd;
    size_t newEnd = change.newEnd;
    // The first element of the document has no spacing above it, so an element that becomes or
    // stops being the first is written again.
    if (first == 0 && (oldEnd == 0) != (newEnd == 0) && oldEnd < oldCount && newEnd < newCount) {
        ++oldEnd;
        ++newEnd;
    }
    const size_t written = d->writtenCount();
    if (first < written) {
        if (oldEnd > written || !promptly(d->bytesOf(first, newEnd))) {
            // The written part ends at the change; the rest waits.
            d->lastWritten = int(d->replace(first, written, newCount, promptly));
        } else {
            d->lastWritten = int(d->replace(first, oldEnd, newEnd, [](size_t) { return true; }));
        }
    }
    // The top of the text is always written at once.
    const size_t shown = d->bytesOf(0, d->writtenCount());
    if (promptly(shown) && hasPendingElements())
        d->lastWritten +=
            int(d->writeWaiting([shown](size_t bytes) { return promptly(shown + bytes); }));
}

bool MarkdownRenderer::hasPendingElements() const
{
    return d->prepared && d->writtenCount() < d->recording.parsed().elementCount();
}

bool MarkdownRenderer::writePending(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    d->writeWaiting([&](size_t) { return timer.elapsed() < milliseconds; });
    return hasPendingElements();
}

bool MarkdownRenderer::unwritePast(int position, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    const size_t keep = d->writtenStartingBy(position);
    while (d->writtenCount() > keep) {
        if (timer.elapsed() >= milliseconds)
            return true;
        const size_t from =
            std::max(keep, d->writtenCount() - std::min(d->writtenCount(), unwrittenPerStep));
        d->replace(from, d->writtenCount(), from, [](size_t) { return false; });
    }
    return false;
}

double MarkdownRenderer::waitingPerWritten() const
{
    if (!hasPendingElements())
        return 0;
    const size_t written = d->writtenCount();
    const size_t waiting = d->bytesOf(written, d->recording.parsed().elementCount());
    return double(waiting) / double(std::max<size_t>(d->bytesOf(0, written), 1));
}

void MarkdownRenderer::showNotice(const QString &notice)
{
    d->prepare();
    QTextCursor cursor(d->document);
    cursor.setPosition(1);
    QTextCharFormat format;
    if (d->formats)
        d->formats->sheet.p.applyTo(format);
    cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(notice, format);
    // The text shown before is gone: whatever comes next is written in full.
    d->prepared = false;
    d->lastWritten = 1;
}

std::optional<MarkdownRenderer::ElementPlace>
MarkdownRenderer::documentRangeOfSource(qsizetype offset, bool writeWaiting)
{
    const std::optional<size_t> found = elementIndexAt(offset);
    if (!found)
        return std::nullopt;
    const size_t index = *found;
    const std::vector<SourceRange> &sources = d->recording.parsed().sources;
    if (index >= d->writtenCount() && writeWaiting) {
        const size_t needed = d->bytesOf(d->writtenCount(), index + 1);
        d->writeWaiting([needed](size_t bytes) { return bytes < needed; });
    }
    if (index >= d->writtenCount())
        return std::nullopt;
    return ElementPlace{d->elementStart(index), d->elementStart(index + 1), sources[index]};
}

std::optional<size_t> MarkdownRenderer::elementIndexAt(qsizetype offset) const
{
    const std::vector<SourceRange> &sources = d->recording.parsed().sources;
    const auto after = std::upper_bound(
        sources.begin(), sources.end(), offset,
        [](qsizetype value, const SourceRange &range) { return value < range.begin; });
    if (after == sources.begin() || !d->prepared)
        return std::nullopt;
    return size_t(after - sources.begin()) - 1;
}

std::optional<SourceRange> MarkdownRenderer::elementSourceAt(qsizetype offset) const
{
    const std::optional<size_t> index = elementIndexAt(offset);
    if (!index)
        return std::nullopt;
    return d->recording.parsed().sources[*index];
}

int MarkdownRenderer::lastWrittenBlockCount() const
{
    return d->lastWritten;
}
