#include "markdown/document_writer.h"

#include "base/long_runs.h"
#include "base/utf8_text.h"
#include "markdown/box_format.h"
#include "markdown/format_properties.h"
#include "markdown/front_matter.h"
#include "markdown/image_resource_name.h"
#include "markdown/op_format.h"
#include "markdown/recording.h"

#include <md4c.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Quote boxes nested deeper than this are drawn inside the deepest one, so that a line of 50,000
// ">" neither indents its text out of sight nor costs a walk of that depth per block.
constexpr int maxQuoteBoxes = 16;
// Lists nested deeper than this are indented no further.
constexpr int maxIndentLevel = 16;
// Paragraphs longer than this go on in further blocks.
constexpr qsizetype maxBlockLength = 4096;
// An element is shown up to about this many characters, and a note says how much more it holds:
// every edit inside an element writes and lays it out again as a whole.
constexpr qsizetype maxElementLength = 64 * 1024;
// Table columns beyond this are not shown: Qt's table layout grows costly with every column, and a
// runaway delimiter row must not freeze the preview.
constexpr int maxTableColumns = 64;
// Qt's lists (6.4) always count from 1; a list that starts later begins with this many hidden
// items at most. Lists starting at 0 or beyond write their numbers as text.
constexpr unsigned maxHiddenListItems = 1000;

// Writing elements into the document.

QTextCharFormat charFormat(const TextStyle &style)
{
    QTextCharFormat format;
    style.applyTo(format);
    return format;
}

// An empty block as tall as a box's inset, at the top or bottom of the box.
QTextBlockFormat boxEdge(qreal inset)
{
    QTextBlockFormat format = spacerBlockFormat();
    format.setLineHeight(inset, QTextBlockFormat::FixedHeight);
    return format;
}

QTextBlockFormat boxOpening(const BoxDecoration &box, qreal padding, bool code)
{
    QTextBlockFormat format = boxEdge(padding + box.borderWidth);
    format.setProperty(MarkdownProperty::boxInset, padding + box.borderWidth);
    format.setProperty(MarkdownProperty::boxBackground, box.background);
    format.setProperty(MarkdownProperty::boxBorderWidth, box.borderWidth);
    format.setProperty(MarkdownProperty::boxBorderColor, box.borderColor);
    format.setProperty(MarkdownProperty::boxCornerRadius, box.cornerRadius);
    if (code)
        format.setProperty(MarkdownProperty::codeBox, true);
    return format;
}

QTextBlockFormat boxClosing(const BoxDecoration &box, qreal padding)
{
    QTextBlockFormat format = boxEdge(padding + box.borderWidth);
    format.setProperty(MarkdownProperty::boxClosing, true);
    return format;
}

// Characters that QTextCursor::insertText would turn into blocks or frames.
bool isStructuralCharacter(QChar ch)
{
    const char16_t unit = ch.unicode();
    return unit == u'\n' || unit == u'\r' || unit == 0x2029 || unit == 0xFDD0 || unit == 0xFDD1;
}

// A run in which a line cannot be broken is shown by its head, as in the editor (see LongRuns).
QString withLongRunsCut(QString text)
{
    const QList<LongRuns::Range> hidden = LongRuns::hiddenParts(text);
    for (auto part = hidden.crbegin(); part != hidden.crend(); ++part)
        text.replace(part->start, part->end - part->start, QStringLiteral("…"));
    return text;
}

QString inlineText(QString text)
{
    const auto first = std::find_if(text.cbegin(), text.cend(), isStructuralCharacter);
    if (first == text.cend())
        return text;
    const qsizetype from = first - text.cbegin();
    QChar *const end = text.data() + text.size();
    for (QChar *ch = text.data() + from; ch != end; ++ch) {
        if (!isStructuralCharacter(*ch))
            continue;
        const char16_t unit = ch->unicode();
        *ch = unit == 0x2029                       ? QChar(QChar::LineSeparator)
              : (unit == 0xFDD0 || unit == 0xFDD1) ? QChar(QChar::ReplacementCharacter)
                                                   : QChar(u' ');
    }
    return text;
}

struct StyledSegment {
    QStringView text;
    QTextCharFormat format;
};

// Appends the texts of `run` in drawing order, each with the format of the style it shows in over
// `inherited`. Runs that show alike share one format. The texts point into `run`, which has to
// outlive them.
void appendSegments(const StyledRun &run, const TextStyle &inherited,
                    std::vector<StyledSegment> &out)
{
    const StyledPieces pieces = run.pieces(inherited);
    std::vector<QTextCharFormat> formats;
    formats.reserve(pieces.styles.size());
    for (const TextStyle &style : pieces.styles)
        formats.push_back(charFormat(style));
    out.reserve(out.size() + pieces.pieces.size());
    for (const StyledPieces::Piece &piece : pieces.pieces)
        out.push_back({piece.text, formats[std::size_t(piece.style)]});
}

void copyLink(const QTextCharFormat &from, QTextCharFormat &to)
{
    if (!from.isAnchor())
        return;
    to.setAnchor(true);
    to.setAnchorHref(from.anchorHref());
    to.setProperty(MarkdownProperty::linkTitle, from.property(MarkdownProperty::linkTitle));
}

Qt::Alignment cellAlignment(unsigned align, Qt::Alignment unspecified)
{
    switch (align) {
    case MD_ALIGN_LEFT:
        return Qt::AlignLeft;
    case MD_ALIGN_CENTER:
        return Qt::AlignHCenter;
    case MD_ALIGN_RIGHT:
        return Qt::AlignRight;
    default:
        return unspecified;
    }
}

} // namespace

QTextBlockFormat spacerBlockFormat()
{
    QTextBlockFormat format;
    format.setLineHeight(0, QTextBlockFormat::FixedHeight);
    format.setProperty(MarkdownProperty::spacer, true);
    return format;
}

SheetFormats::SheetFormats(const MarkdownStyleSheet &effectiveSheet) : sheet(effectiveSheet)
{
    ruleBlock.setLineHeight(sheet.horizontalRuleWidth, QTextBlockFormat::FixedHeight);
    ruleBlock.setProperty(MarkdownProperty::horizontalRule, sheet.horizontalRuleColor);

    codeLineBlock.setNonBreakableLines(true);
    codeLineChar = charFormat(sheet.codeBlock);
    codeOpening = boxOpening(sheet.codeBlockDecoration, sheet.codeBlockPadding, true);
    codeClosing = boxClosing(sheet.codeBlockDecoration, sheet.codeBlockPadding);
    quoteOpening = boxOpening(sheet.blockquoteDecoration, sheet.blockquotePadding, false);
    quoteClosing = boxClosing(sheet.blockquoteDecoration, sheet.blockquotePadding);

    table.setBorder(sheet.tableBorderWidth);
    table.setBorderBrush(sheet.tableBorderColor);
    table.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    table.setBorderCollapse(true);
    table.setCellSpacing(0);
    table.setCellPadding(0);
    table.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    cell.setLeftPadding(sheet.tableCellPadding.left());
    cell.setTopPadding(sheet.tableCellPadding.top());
    cell.setRightPadding(sheet.tableCellPadding.right());
    cell.setBottomPadding(sheet.tableCellPadding.bottom());

    bulletChar = charFormat(sheet.listBullet);
    TextStyle note = sheet.p;
    note.italic = true;
    cutNoteChar = charFormat(note);
}

// Writes one top-level element at a time through a cursor. Every element starts with a block of
// its own and ends with a root-level block (tables are followed by a spacer), so elements can be
// removed and written again independently of their neighbours.
class ElementWriter
{
public:
    ElementWriter(QTextCursor &cursor, const SheetFormats &formats,
                  const CodeBlockHighlighter &highlighter)
        : c(cursor), f(formats), s(formats.sheet), m_highlighter(highlighter)
    {
    }

    // Lists, boxes and tables written so far.
    [[nodiscard]] int objectsCreated() const { return m_objectsCreated; }

    // See MarkdownDocumentWriter::writeFrontMatter.
    void writeFrontMatter(const FrontMatter &frontMatter)
    {
        const int rows = int(frontMatter.entries.size()) + (frontMatter.moreEntries ? 1 : 0);
        if (rows > 0) {
            newBlock(f.spacerBlock, f.spacerChar);
            QTextTable *table = c.insertTable(rows, 2, frontMatterTable());
            ++m_objectsCreated;
            for (int row = 0; row < int(frontMatter.entries.size()); ++row) {
                const FrontMatter::Entry &entry = frontMatter.entries.at(row);
                writeCell(table->cellAt(row, 0), entry.key, true);
                writeCell(table->cellAt(row, 1), entry.value, false);
            }
            if (frontMatter.moreEntries)
                writeCell(table->cellAt(rows - 1, 0), QStringLiteral("…"), true);
            c.setPosition(table->lastPosition() + 1);
            c.setBlockFormat(f.spacerBlock);
            c.setBlockCharFormat(f.spacerChar);
        }
        // A thin rule sets the metadata off from the post.
        QTextBlockFormat rule;
        rule.setLineHeight(1, QTextBlockFormat::FixedHeight);
        rule.setProperty(MarkdownProperty::horizontalRule, s.frontMatterRuleColor);
        rule.setTopMargin(4);
        rule.setBottomMargin(s.blockSpacing);
        c.insertBlock(rule, f.spacerChar);
    }

    // See MarkdownDocumentWriter::write.
    void write(std::string_view ops, bool firstInDocument)
    {
        m_stack.assign(1, Container(Kind::document));
        m_stack.back().hadChild = !firstInDocument;
        m_pendingSpacing = 0;
        m_blockFresh = false;
        m_quoteDepth = 0;
        m_boxes.clear();
        m_tableDepth = 0;
        m_inCode = false;
        m_skippingCell = false;
        m_elementLength = 0;
        m_cutBytes = 0;
        m_skippedDepth = 0;
        closeLeaf();
        OpReader reader(ops);
        while (!reader.atEnd()) {
            const ReadOp op = reader.next();
            if (m_cutBytes > 0)
                skip(op);
            else
                apply(op);
        }
        if (m_cutBytes > 0)
            writeCutNote();
    }

private:
    enum class Kind { document, quote, list, item, table };
    enum class Leaf { paragraph, heading, tableHead, tableBody };

    struct Container {
        explicit Container(Kind kind) : kind(kind) {}

        Kind kind;
        bool hadChild = false;
        int level = 0;               // list, item: nesting level inside the innermost box
        bool boxed = false;          // quote: drawn as a box of its own
        QTextFrame *frame = nullptr; // table
        // list
        bool ordered = false;
        unsigned start = 1;
        unsigned written = 0;
        QTextList *list = nullptr;
        // item
        bool itemPending = false; // its marker block is not written yet
        unsigned task = 0;        // 0 none, 1 open, 2 done
        // table
        int row = -1;
        int column = -1;
        int rows = 0;
        int columns = 0;
    };

    struct Span {
        TextStyle style;
        QTextCharFormat format;
    };

    void apply(const ReadOp &op)
    {
        switch (op.op) {
        case Op::enterBlock:
            enterBlock(op.type, op.fields);
            break;
        case Op::leaveBlock:
            leaveBlock(op.type);
            break;
        case Op::enterSpan:
            enterSpan(op.type, op.fields);
            break;
        case Op::leaveSpan:
            if (m_spans.size() > 1)
                m_spans.pop_back();
            break;
        case Op::text:
            writeText(op.fields.text);
            break;
        case Op::image:
            writeImage(op.fields.address);
            break;
        case Op::omitted:
            m_cutBytes += op.fields.omittedBytes;
            break;
        }
    }

    // Past the length an element is shown to, its blocks are passed over but for the ends of the
    // containers already open, so that boxes, lists and tables close as they should.
    void skip(const ReadOp &op)
    {
        switch (op.op) {
        case Op::enterBlock:
            ++m_skippedDepth;
            break;
        case Op::leaveBlock:
            if (m_skippedDepth > 0)
                --m_skippedDepth;
            else
                leaveBlock(op.type);
            break;
        case Op::enterSpan:
        case Op::leaveSpan:
            break;
        case Op::text:
            m_cutBytes += op.fields.text.size();
            break;
        case Op::image:
            m_cutBytes += op.fields.address.size();
            break;
        case Op::omitted:
            m_cutBytes += op.fields.omittedBytes;
            break;
        }
    }

    // Counts what the element shows; returns how much of `length` more still fits, and starts
    // cutting the element once it is full.
    qsizetype takeLength(qsizetype length)
    {
        const qsizetype room = std::max<qsizetype>(0, maxElementLength - m_elementLength);
        m_elementLength += length;
        if (length <= room)
            return length;
        m_cutBytes = std::max<size_t>(1, size_t(length - room));
        return room;
    }

    void writeCutNote()
    {
        closeLeaf();
        QTextBlockFormat format;
        format.setTopMargin(s.blockSpacing);
        newBlock(format, f.cutNoteChar);
        c.insertText(QStringLiteral("（此段过长，其余约 %1 KB 未在预览中显示）")
                         .arg((m_cutBytes + 1023) / 1024),
                     f.cutNoteChar);
    }

    void enterBlock(unsigned type, const OpFields &fields)
    {
        switch (type) {
        case MD_BLOCK_QUOTE:
            beginChild(false);
            openQuote();
            break;
        case MD_BLOCK_UL:
            beginChild(false);
            openList(false, 1);
            break;
        case MD_BLOCK_OL:
            beginChild(false);
            openList(true, fields.start);
            break;
        case MD_BLOCK_LI:
            beginChild(false);
            openItem(fields.task);
            break;
        case MD_BLOCK_HR:
            beginChild(false);
            writeRule();
            break;
        case MD_BLOCK_H:
            beginChild(true);
            openLeaf(Leaf::heading, int(fields.level));
            break;
        case MD_BLOCK_P:
            beginChild(true);
            openLeaf(Leaf::paragraph);
            break;
        case MD_BLOCK_CODE:
            beginChild(false);
            m_inCode = true;
            m_code.clear();
            break;
        case MD_BLOCK_TABLE:
            beginChild(false);
            openTable(int(fields.rows), int(fields.columns));
            break;
        case MD_BLOCK_TR:
            ++m_stack.back().row;
            m_stack.back().column = -1;
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            openCell(type == MD_BLOCK_TH, fields.align);
            break;
        default: // head and body of a table
            break;
        }
    }

    void leaveBlock(unsigned type)
    {
        switch (type) {
        case MD_BLOCK_QUOTE:
            closeQuote();
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            m_stack.pop_back();
            break;
        case MD_BLOCK_LI:
            closeLeaf();
            if (m_stack.back().itemPending)
                writeItemBlock(QTextBlockFormat());
            m_stack.pop_back();
            break;
        case MD_BLOCK_CODE:
            m_inCode = false;
            writeCode();
            break;
        case MD_BLOCK_TABLE:
            closeTable();
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            closeLeaf();
            m_skippingCell = false;
            break;
        default: // paragraphs, headings, rules, table rows
            closeLeaf();
            break;
        }
    }

    // A block starts inside the innermost container: it ends a tight list item's text, gets the
    // spacing between siblings, and puts a list item's marker on a line of its own when the item
    // does not start with text.
    void beginChild(bool leaf)
    {
        closeLeaf();
        Container &parent = m_stack.back();
        if (parent.kind == Kind::item && parent.itemPending && !leaf)
            writeItemBlock(QTextBlockFormat());
        if (parent.hadChild)
            m_pendingSpacing = s.blockSpacing;
        parent.hadChild = true;
    }

    qreal takeSpacing() { return std::exchange(m_pendingSpacing, 0); }

    // The level that blocks inside the innermost list item are indented by.
    [[nodiscard]] int indentLevel() const
    {
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
            if (it->kind == Kind::item || it->kind == Kind::list)
                return it->kind == Kind::item ? it->level : it->level - 1;
            if (it->frame || it->boxed)
                return 0;
        }
        return 0;
    }

    // A new block after the cursor's block, or the fresh empty block a table cell starts with.
    // Inside a box it is inset by the box and remembers where the box opens.
    void newBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat)
    {
        const QTextBlockFormat placed =
            m_boxes.empty() || m_tableDepth > 0 ? format : boxed(format);
        if (m_blockFresh) {
            c.setBlockFormat(placed);
            c.setBlockCharFormat(charFormat);
            m_blockFresh = false;
        } else {
            c.insertBlock(placed, charFormat);
        }
        rememberBox();
        m_blockLength = 0;
    }

    // The cursor's block remembers how many blocks back its innermost box opens.
    void rememberBox()
    {
        if (!m_boxes.empty())
            c.block().setUserState(c.block().blockNumber() - m_boxes.back().opening.blockNumber());
    }

    [[nodiscard]] QTextBlockFormat boxed(QTextBlockFormat format) const
    {
        format.setLeftMargin(m_boxes.back().contentLeft);
        format.setRightMargin(m_boxes.back().rightInset);
        return format;
    }

    // Where blocks outside any list start, and how far they stay from the right edge.
    [[nodiscard]] qreal contentLeft() const
    {
        return m_boxes.empty() ? 0 : m_boxes.back().contentLeft;
    }
    [[nodiscard]] qreal rightInset() const
    {
        return m_boxes.empty() ? 0 : m_boxes.back().rightInset;
    }

    // A box opens with an empty block as tall as its inset, which carries its look.
    void openBox(QTextBlockFormat opening)
    {
        const qreal spacing = takeSpacing();
        if (spacing > 0)
            opening.setTopMargin(spacing);
        const qreal left = contentLeft() + indentLevel() * s.listIndent;
        const qreal inset = opening.doubleProperty(MarkdownProperty::boxInset);
        opening.setProperty(MarkdownProperty::boxLeft, left);
        newBlock(opening, f.spacerChar);
        m_boxes.push_back({c.block(), left + inset, rightInset() + inset});
    }

    void closeBox(const QTextBlockFormat &closing)
    {
        newBlock(closing, f.spacerChar);
        BoxFormat::close(m_boxes.back().opening, c.block());
        m_boxes.pop_back();
    }

    void createBlock(QTextBlockFormat format, const QTextCharFormat &charFormat)
    {
        const qreal spacing = takeSpacing();
        if (spacing > 0)
            format.setTopMargin(spacing);
        newBlock(format, charFormat);
    }

    void placeTable(QTextFrameFormat &format)
    {
        const qreal spacing = takeSpacing();
        if (spacing > 0)
            format.setTopMargin(spacing);
        if (const qreal left = contentLeft() + indentLevel() * s.listIndent; left > 0)
            format.setLeftMargin(left);
        if (const qreal right = rightInset(); right > 0)
            format.setRightMargin(right);
    }

    // Tables are followed by a spacer block, so that the element ends at the root level.
    void closeFrame(QTextFrame *frame)
    {
        c.setPosition(frame->lastPosition() + 1);
        c.setBlockFormat(m_boxes.empty() ? f.spacerBlock : boxed(f.spacerBlock));
        c.setBlockCharFormat(f.spacerChar);
        rememberBox();
    }

    void openQuote()
    {
        Container quote(Kind::quote);
        if (m_boxes.size() < size_t(maxQuoteBoxes)) {
            openBox(f.quoteOpening);
            quote.boxed = true;
        }
        ++m_quoteDepth;
        m_stack.push_back(quote);
    }

    void closeQuote()
    {
        const Container quote = m_stack.back();
        m_stack.pop_back();
        --m_quoteDepth;
        if (quote.boxed)
            closeBox(f.quoteClosing);
    }

    void openList(bool ordered, unsigned start)
    {
        Container list(Kind::list);
        list.level = std::min(indentLevel() + 1, maxIndentLevel);
        list.ordered = ordered;
        list.start = start;
        m_stack.push_back(list);
    }

    void openItem(unsigned task)
    {
        Container item(Kind::item);
        item.level = m_stack.back().level;
        item.itemPending = true;
        item.task = task;
        m_stack.push_back(item);
    }

    [[nodiscard]] bool writesNumbersAsText(const Container &list) const
    {
        return list.ordered && (list.start == 0 || list.start > maxHiddenListItems + 1);
    }

    // The block that carries a list item's marker; `format` is that of the text it starts with.
    void writeItemBlock(QTextBlockFormat format)
    {
        Container &item = m_stack.back();
        Container &list = m_stack[m_stack.size() - 2];
        item.itemPending = false;
        if (item.task != 0)
            format.setMarker(item.task == 2 ? QTextBlockFormat::MarkerType::Checked
                                            : QTextBlockFormat::MarkerType::Unchecked);
        const unsigned number = list.start + list.written++;
        if (writesNumbersAsText(list)) {
            format.setIndent(list.level);
            createBlock(format, f.bulletChar);
            c.insertText(QString::number(number) + QStringLiteral(". "), f.bulletChar);
            return;
        }
        if (!list.list && list.ordered && list.start > 1)
            writeHiddenItems(list);
        if (list.list)
            format.setObjectIndex(list.list->objectIndex());
        createBlock(format, f.bulletChar);
        if (!list.list)
            list.list = c.createList(listFormat(list));
        ++m_objectsCreated;
    }

    [[nodiscard]] static QTextListFormat listFormat(const Container &list)
    {
        QTextListFormat format;
        format.setStyle(list.ordered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
        format.setIndent(list.level);
        return format;
    }

    // Lets a list that starts at a later number count from there.
    void writeHiddenItems(Container &list)
    {
        for (unsigned i = 1; i < list.start; ++i) {
            QTextBlockFormat format = f.spacerBlock;
            if (list.list)
                format.setObjectIndex(list.list->objectIndex());
            newBlock(format, f.spacerChar);
            if (!list.list)
                list.list = c.createList(listFormat(list));
            ++m_objectsCreated;
            c.block().setVisible(false);
        }
    }

    void openLeaf(Leaf leaf, int level = 0, Qt::Alignment alignment = Qt::AlignLeft)
    {
        const TextStyle style = leafStyle(leaf, level);
        QTextBlockFormat format;
        if (leaf == Leaf::heading)
            format.setHeadingLevel(level);
        if (leaf == Leaf::tableHead || leaf == Leaf::tableBody)
            format.setAlignment(alignment);
        const QTextCharFormat textFormat = charFormat(style);
        const Container &top = m_stack.back();
        if (top.kind == Kind::item && top.itemPending) {
            writeItemBlock(format);
        } else if (top.kind == Kind::table) {
            // A cell's first block keeps its format in the cell's own marker, with the padding.
            QTextCharFormat cellFormat = f.cell;
            cellFormat.merge(textFormat);
            createBlock(format, cellFormat);
        } else {
            if (top.kind == Kind::item)
                format.setIndent(top.level);
            createBlock(format, textFormat);
        }
        m_spans.assign(1, Span{style, textFormat});
    }

    void closeLeaf() { m_spans.clear(); }

    [[nodiscard]] TextStyle leafStyle(Leaf leaf, int level) const
    {
        const TextStyle *own = nullptr;
        switch (leaf) {
        case Leaf::paragraph:
            return m_quoteDepth > 0 ? s.blockquote : s.p;
        case Leaf::heading:
            own = &s.heading(level);
            break;
        case Leaf::tableHead:
            own = &s.tableHead;
            break;
        case Leaf::tableBody:
            own = &s.tableBody;
            break;
        }
        return m_quoteDepth > 0 ? s.blockquote.mergedWith(*own) : *own;
    }

    void ensureLeaf()
    {
        if (m_spans.empty())
            openLeaf(Leaf::paragraph);
    }

    [[nodiscard]] bool ignoringInline() const { return m_skippingCell; }

    void writeText(std::string_view bytes)
    {
        if (m_inCode) {
            m_code.append(bytes.substr(0, size_t(takeLength(qsizetype(bytes.size())))));
            return;
        }
        if (ignoringInline())
            return;
        ensureLeaf();
        // A UTF-16 unit takes at most three bytes: the rest of a huge text is never converted.
        const std::string_view head = utf8Prefix(bytes, 3 * (maxElementLength - m_elementLength));
        QString text = inlineText(QString::fromUtf8(head.data(), qsizetype(head.size())));
        const qsizetype shown = takeLength(text.size());
        if (head.size() < bytes.size())
            m_cutBytes = std::max<size_t>(1, bytes.size() - head.size() + m_cutBytes);
        if (shown < text.size())
            text.truncate(shown > 0 && text[shown - 1].isHighSurrogate() ? shown - 1 : shown);
        text = withLongRunsCut(std::move(text));
        QStringView rest(text);
        while (m_blockLength + rest.size() > maxBlockLength) {
            const qsizetype cut = blockCut(rest, maxBlockLength - m_blockLength);
            c.insertText(rest.first(cut).toString(), m_spans.back().format);
            continueBlock();
            rest = rest.sliced(cut);
        }
        c.insertText(rest.toString(), m_spans.back().format);
        m_blockLength += rest.size();
    }

    // Where to end a block that has room for `room` more characters of `text`: after the last
    // space in the second half of that room, else at the room's end, never inside a surrogate pair.
    [[nodiscard]] static qsizetype blockCut(QStringView text, qsizetype room)
    {
        if (room <= 0)
            return 0;
        const qsizetype space = text.first(room).lastIndexOf(u' ');
        qsizetype cut = space >= room / 2 ? space + 1 : room;
        if (cut < text.size() && text[cut - 1].isHighSurrogate() && cut > 1)
            --cut;
        return cut;
    }

    // Qt lays a block out as a whole, in time that grows faster than its length, so a very long
    // paragraph goes on in a block of the same look.
    void continueBlock()
    {
        QTextBlockFormat format = c.blockFormat();
        format.setTopMargin(0);
        format.setMarker(QTextBlockFormat::MarkerType::NoMarker);
        if (const QTextList *list = c.block().textList()) {
            format.clearProperty(QTextFormat::ObjectIndex);
            format.setIndent(list->format().indent());
        }
        newBlock(format, c.blockCharFormat());
    }

    void writeImage(std::string_view address)
    {
        if (m_inCode || ignoringInline())
            return;
        ensureLeaf();
        QTextImageFormat image;
        image.setName(ImageResourceName::forAddress(
            QString::fromUtf8(address.data(), qsizetype(address.size()))));
        copyLink(m_spans.back().format, image);
        c.insertImage(image);
        ++m_blockLength;
    }

    void enterSpan(unsigned type, const OpFields &fields)
    {
        if (ignoringInline() || m_inCode)
            return;
        ensureLeaf();
        const Span &outer = m_spans.back();
        Span span;
        span.style = outer.style.mergedWith(spanStyle(type));
        span.format = charFormat(span.style);
        copyLink(outer.format, span.format);
        if (type == MD_SPAN_A) {
            span.format.setAnchor(true);
            span.format.setAnchorHref(
                QString::fromUtf8(fields.href.data(), qsizetype(fields.href.size())));
            span.format.setProperty(
                MarkdownProperty::linkTitle,
                QString::fromUtf8(fields.title.data(), qsizetype(fields.title.size())));
        }
        m_spans.push_back(span);
    }

    [[nodiscard]] const TextStyle &spanStyle(unsigned type) const
    {
        static const TextStyle none;
        switch (type) {
        case MD_SPAN_EM:
            return s.em;
        case MD_SPAN_STRONG:
            return s.strong;
        case MD_SPAN_A:
            return s.a;
        case MD_SPAN_CODE:
            return s.code;
        case MD_SPAN_DEL:
            return s.del;
        default:
            return none;
        }
    }

    void writeRule()
    {
        QTextBlockFormat format = f.ruleBlock;
        if (const int level = indentLevel(); level > 0)
            format.setIndent(level);
        createBlock(format, f.spacerChar);
    }

    void writeCode()
    {
        QString code = QString::fromUtf8(m_code.data(), qsizetype(m_code.size()));
        if (code.endsWith(u'\n'))
            code.chop(1);
        std::vector<StyledSegment> segments;
        StyledRun highlighted; // the segments' texts point into it
        if (m_highlighter) {
            highlighted = m_highlighter(code);
            appendSegments(highlighted, s.codeBlock, segments);
        } else {
            segments.push_back({code, f.codeLineChar});
        }

        openBox(f.codeOpening);
        newBlock(f.codeLineBlock, f.codeLineChar);
        for (const StyledSegment &segment : segments) {
            const QList<QStringView> lines = segment.text.split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    newBlock(f.codeLineBlock, f.codeLineChar);
                if (!lines[i].isEmpty())
                    c.insertText(inlineText(lines[i].toString()), segment.format);
            }
        }
        closeBox(f.codeClosing);
    }

    void openTable(int rows, int columns)
    {
        const int shown = std::min(columns, maxTableColumns);
        QTextTableFormat format = f.table;
        format.setColumnWidthConstraints(
            QList<QTextLength>(shown, QTextLength(QTextLength::PercentageLength, 100.0 / shown)));
        format.setHeaderRowCount(1);
        placeTable(format);
        newBlock(f.spacerBlock, f.spacerChar);
        QTextTable *table = c.insertTable(rows, shown, format);
        ++m_tableDepth;
        ++m_objectsCreated;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < shown; ++column)
                table->cellAt(row, column).setFormat(f.cell);
        }
        Container container(Kind::table);
        container.frame = table;
        container.rows = rows;
        container.columns = shown;
        m_stack.push_back(container);
    }

    void openCell(bool head, unsigned align)
    {
        Container &table = m_stack.back();
        ++table.column;
        if (table.column >= table.columns || table.row >= table.rows) {
            m_skippingCell = true;
            return;
        }
        const auto *qtTable = static_cast<QTextTable *>(table.frame);
        c.setPosition(qtTable->cellAt(table.row, table.column).firstPosition());
        m_blockFresh = true;
        const Qt::Alignment alignment =
            cellAlignment(align, head ? s.tableHeadAlignment : Qt::AlignLeft);
        openLeaf(head ? Leaf::tableHead : Leaf::tableBody, 0, alignment);
    }

    void closeTable()
    {
        closeLeaf();
        QTextFrame *table = m_stack.back().frame;
        m_stack.pop_back();
        m_blockFresh = false;
        --m_tableDepth;
        closeFrame(table);
    }

    // The metadata's compact table: no borders, a narrow gap between key and value.
    static QTextTableFormat frontMatterTable()
    {
        QTextTableFormat format;
        format.setBorder(0);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        format.setCellSpacing(0);
        format.setCellPadding(0);
        return format;
    }

    // A key (semi-bold) or a value, in the secondary text colour; a value's own line breaks (a
    // nested structure as written) stay line breaks.
    void writeCell(const QTextTableCell &cell, const QString &text, bool key)
    {
        QTextTableCellFormat format;
        format.setRightPadding(key ? 16 : 0);
        format.setTopPadding(1);
        format.setBottomPadding(1);
        QTextTableCell(cell).setFormat(format);
        QTextCharFormat characters;
        characters.setForeground(f.sheet.frontMatterColor);
        QFont font;
        font.setPixelSize(13);
        font.setWeight(key ? QFont::DemiBold : QFont::Normal);
        characters.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
        c.setPosition(cell.firstPosition());
        c.setBlockCharFormat(characters);
        c.insertText(inlineText(QString(text).replace(u'\n', QChar::LineSeparator)), characters);
    }

    QTextCursor &c;
    const SheetFormats &f;
    const MarkdownStyleSheet &s;
    const CodeBlockHighlighter &m_highlighter;

    std::vector<Container> m_stack;
    std::vector<Span> m_spans; // empty while no text block is open
    qreal m_pendingSpacing = 0;
    bool m_blockFresh = false;
    int m_quoteDepth = 0;
    struct OpenBox {
        QTextBlock opening;
        qreal contentLeft; // where its blocks start
        qreal rightInset;  // what the boxes around its blocks take on the right
    };
    std::vector<OpenBox> m_boxes; // innermost last
    int m_tableDepth = 0;
    qsizetype m_blockLength = 0;   // characters in the cursor's block
    qsizetype m_elementLength = 0; // characters of the element so far, shown or not
    size_t m_cutBytes = 0;         // of text left out of the element; 0 while nothing is
    int m_skippedDepth = 0;        // blocks entered since the element was cut
    bool m_inCode = false;
    std::string m_code;
    bool m_skippingCell = false;
    int m_objectsCreated = 0;
};

MarkdownDocumentWriter::MarkdownDocumentWriter(QTextCursor &cursor, const SheetFormats &formats,
                                               const CodeBlockHighlighter &highlighter)
    : d(std::make_unique<ElementWriter>(cursor, formats, highlighter))
{
}

MarkdownDocumentWriter::~MarkdownDocumentWriter() = default;

void MarkdownDocumentWriter::writeFrontMatter(const FrontMatter &frontMatter)
{
    d->writeFrontMatter(frontMatter);
}

void MarkdownDocumentWriter::write(std::string_view ops, bool firstInDocument)
{
    d->write(ops, firstInDocument);
}

int MarkdownDocumentWriter::objectsCreated() const
{
    return d->objectsCreated();
}
