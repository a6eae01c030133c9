#include "markdown_renderer.h"

#include "markdown_document_writer.h"
#include "markdown_recording.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <numeric>
#include <optional>
#include <vector>

namespace {

// Qt never forgets a format, and every list, frame or table written anew brings new ones; after
// this many the document is cleared and written afresh, so that a long session does not grow
// without end.
constexpr int objectsBeforeCompaction = 50000;

const QString imageScheme = QStringLiteral("markdown-image:");

} // namespace

struct MarkdownRenderer::State {
    QTextDocument *document;
    Highlighter highlighter;
    bool highlighterChanged = false;
    std::optional<MarkdownStyleSheet> givenSheet;
    std::optional<SheetFormats> formats;
    MarkdownRecording recording;
    std::vector<int> lengths; // characters of each shown element
    bool prepared = false;
    int lastWritten = 0;
    int objectsCreated = 0; // since the document was last cleared

    // The document starts and ends with a spacer, so that every element sits between two blocks.
    void prepare()
    {
        document->clear();
        QTextCursor cursor(document);
        cursor.setBlockFormat(spacerBlockFormat());
        cursor.insertBlock(spacerBlockFormat(), QTextCharFormat());
        lengths.clear();
        objectsCreated = 0;
        prepared = true;
    }

    [[nodiscard]] int elementStart(size_t index) const
    {
        return 1 + std::accumulate(lengths.begin(), lengths.begin() + qsizetype(index), 0);
    }
};

MarkdownRenderer::MarkdownRenderer(QTextDocument *document) : d(std::make_unique<State>())
{
    d->document = document;
    document->setUndoRedoEnabled(false);
}

MarkdownRenderer::~MarkdownRenderer() = default;

void MarkdownRenderer::setHighlighter(Highlighter highlighter)
{
    d->highlighter = std::move(highlighter);
    d->highlighterChanged = true;
}

void MarkdownRenderer::render(const QString &markdown, const MarkdownStyleSheet &sheet)
{
    const bool sheetChanged = !d->givenSheet || !(*d->givenSheet == sheet);
    const bool compact = d->objectsCreated > objectsBeforeCompaction;
    const bool rewriteAll = sheetChanged || d->highlighterChanged || !d->prepared || compact;
    if (!rewriteAll && markdown == d->recording.text()) {
        d->lastWritten = 0;
        return;
    }
    if (sheetChanged) {
        d->givenSheet = sheet;
        d->formats.emplace(MarkdownStyleSheet::fromTheme().mergedWith(sheet));
        d->document->setIndentWidth(d->formats->sheet.listIndent);
    }
    d->highlighterChanged = false;
    const size_t oldCount = d->lengths.size();
    ParseChange change = d->recording.update(markdown);
    const ParsedText &next = d->recording.parsed();
    const size_t newCount = next.elementCount();
    if (rewriteAll)
        change = {0, oldCount, newCount};
    // The first element of the document has no spacing above it, so an element that becomes or
    // stops being the first is written again.
    if (change.first == 0 && (change.oldEnd == 0) != (change.newEnd == 0) &&
        change.oldEnd < oldCount && change.newEnd < newCount) {
        ++change.oldEnd;
        ++change.newEnd;
    }
    const size_t prefix = change.first;
    const size_t suffix = oldCount - change.oldEnd;

    if (!d->prepared || compact)
        d->prepare();
    QTextCursor cursor(d->document);
    cursor.beginEditBlock();
    const int start = d->elementStart(prefix);
    const int end = d->elementStart(d->lengths.size() - suffix);
    // Qt keeps a block's char format in the character before the block, which goes with the
    // removed text; the first kept block gets it back below.
    const QTextCharFormat followingFormat = d->document->findBlock(end).charFormat();
    if (end > start) {
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.setPosition(start - 1);
    MarkdownDocumentWriter writer(cursor, *d->formats, d->highlighter);
    std::vector<int> written;
    for (size_t i = prefix; i < newCount - suffix; ++i) {
        const int before = cursor.position();
        writer.write(next.element(i), i == 0);
        written.push_back(cursor.position() - before);
    }
    cursor.setPosition(cursor.position() + 1);
    cursor.setBlockCharFormat(followingFormat);
    cursor.endEditBlock();
    d->objectsCreated += writer.objectsCreated();

    d->lengths.erase(d->lengths.begin() + qsizetype(prefix), d->lengths.end() - qsizetype(suffix));
    d->lengths.insert(d->lengths.begin() + qsizetype(prefix), written.begin(), written.end());
    d->lastWritten = int(written.size());
}

int MarkdownRenderer::lastWrittenBlockCount() const
{
    return d->lastWritten;
}

QString MarkdownRenderer::imageResourceName(const QString &address)
{
    return imageScheme + QString::fromLatin1(QUrl::toPercentEncoding(address));
}

QString MarkdownRenderer::imageAddress(const QUrl &resourceName)
{
    const QString name = resourceName.toString(QUrl::FullyEncoded);
    if (!name.startsWith(imageScheme))
        return {};
    return QString::fromUtf8(
        QByteArray::fromPercentEncoding(name.mid(imageScheme.size()).toLatin1()));
}
