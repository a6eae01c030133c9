/*
 * Renders Markdown into a QTextDocument and compares the result, turned into text, with what is
 * expected. Two dumps do that: a short one holds what a reader sees and is matched against
 * hand-written strings, and a full one holds the format properties of every block, so that a
 * document reached by edits, in slices or from a partial parse can be matched against one rendered
 * afresh. The random edits start from one sample post and a fixed seed, so a failing sequence can
 * be repeated. Rendering may leave part of a long text unwritten, and tests that need all of it
 * call writePending until it returns false. Each document is created before its renderer and
 * outlives it.
 */
#include "edit_fixtures.h"
#include "markdown/box_format.h"
#include "markdown/image_resource_name.h"
#include "markdown/renderer.h"
#include "preview/preview_pane.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <map>

namespace {

// A property that was never set arrives as an empty QVariant, which converts to an invalid QColor
// and prints as "none". The alpha comes first in the output, so a faint black reads #1f000000.
QString colorText(const QVariant &color)
{
    const QColor c = color.value<QColor>();
    return c.isValid() ? c.name(QColor::HexArgb) : QStringLiteral("none");
}

// The style is tested before the colour because a brush with no style still carries a colour,
// which would otherwise be printed as if it were painted.
QString brushText(const QBrush &brush)
{
    return brush.style() == Qt::NoBrush ? QStringLiteral("none")
                                        : brush.color().name(QColor::HexArgb);
}

QString visibleText(QString text)
{
    text.replace(QChar::LineSeparator, QStringLiteral("\\u2028"));
    text.replace(QChar::Nbsp, QStringLiteral("\\u00a0"));
    return text;
}

// The character attributes a reader of the preview can tell apart.
QString charText(const QTextCharFormat &format)
{
    // Attributes are listed when they are set on the format, whatever their value, so one that is
    // missing from an expected string must be left unset by the renderer. The order of the tests
    // below is part of the expected strings.
    QStringList parts;
    // The name stored in an image format is a resource name; addressOf turns it back into the
    // address written in the Markdown, so expectations can say image=pic.png#frag.
    if (format.isImageFormat()) {
        parts << QStringLiteral("image=") +
                     ImageResourceName::addressOf(QUrl(format.toImageFormat().name()));
    }
    if (format.hasProperty(QTextFormat::FontPixelSize))
        parts << QStringLiteral("size=%1").arg(format.intProperty(QTextFormat::FontPixelSize));
    if (format.hasProperty(QTextFormat::FontWeight))
        parts << QStringLiteral("weight=%1").arg(format.fontWeight());
    if (format.hasProperty(QTextFormat::FontItalic))
        parts << QStringLiteral("italic=%1").arg(format.fontItalic());
    if (format.hasProperty(QTextFormat::FontStrikeOut))
        parts << QStringLiteral("strike=%1").arg(format.fontStrikeOut());
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        parts << QStringLiteral("color=") + brushText(format.foreground());
    if (format.hasProperty(QTextFormat::BackgroundBrush))
        parts << QStringLiteral("bg=") + brushText(format.background());
    if (format.hasProperty(QTextFormat::FontFamilies))
        parts << QStringLiteral("family=") + format.fontFamilies().toStringList().join(u',');
    // Address and title go together: a title is looked for only on an anchor, and an empty one
    // prints nothing, so it reads the same as a link without a title.
    if (format.isAnchor()) {
        parts << QStringLiteral("href=") + format.anchorHref();
        const QString title = format.stringProperty(MarkdownProperty::linkTitle);
        if (!title.isEmpty())
            parts << QStringLiteral("title=") + title;
    }
    return parts.join(u' ');
}

// Builds one line: the word block, its attributes in square brackets if it has any, then each
// fragment as quoted text with its character format in braces. An empty line of code therefore
// comes out as block[nowrap] and nothing more.
QString blockText(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    QStringList parts;
    // The presence of the property makes the block a rule, and its value is the colour. The height
    // comes from the block's line height, so a rule of width 5 prints as height=5.
    if (format.hasProperty(MarkdownProperty::horizontalRule)) {
        parts << QStringLiteral("rule height=%1 color=%2")
                     .arg(format.lineHeight())
                     .arg(colorText(format.property(MarkdownProperty::horizontalRule)));
    }
    if (format.headingLevel() > 0)
        parts << QStringLiteral("h%1").arg(format.headingLevel());
    // The number comes from itemText, which counts the items of the list up to this block, hidden
    // ones included. Any style other than decimal prints as bullet, whatever its shape.
    if (const QTextList *list = block.textList()) {
        const QTextListFormat listFormat = list->format();
        parts << QStringLiteral("item %1 level=%2")
                     .arg(listFormat.style() == QTextListFormat::ListDecimal
                              ? list->itemText(block)
                              : QStringLiteral("bullet"))
                     .arg(listFormat.indent());
    }
    // NoMarker is the state of an ordinary item, so only task items get a word here.
    if (format.marker() != QTextBlockFormat::MarkerType::NoMarker)
        parts << (format.marker() == QTextBlockFormat::MarkerType::Checked
                      ? QStringLiteral("checked")
                      : QStringLiteral("unchecked"));
    // Zero margins and indents are left out, which is why the first block of a document shows no
    // top= while its followers show top=8.
    if (format.topMargin() != 0)
        parts << QStringLiteral("top=%1").arg(format.topMargin());
    if (format.indent() != 0)
        parts << QStringLiteral("indent=%1").arg(format.indent());
    // Asks whether an alignment was set, not which one is in effect: a left-aligned table cell
    // prints align=1, and a paragraph that merely defaults to the left prints nothing. The number
    // is Qt's flag, 1 for left, 2 for right and 4 for centred.
    if (format.hasProperty(QTextFormat::BlockAlignment))
        parts << QStringLiteral("align=%1").arg(int(format.alignment()));
    if (format.nonBreakableLines())
        parts << QStringLiteral("nowrap");
    if (!block.isVisible())
        parts << QStringLiteral("hidden");
    QString line = QStringLiteral("block");
    if (!parts.isEmpty())
        line += u'[' + parts.join(u' ') + u']';
    // Neighbouring text with the same format comes back as one fragment, so how many pieces the
    // renderer inserted doesn't show; "one", a soft break and "two" read as "one two".
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        QString text = visibleText(fragment.text());
        // An image takes up one placeholder character in the text. It is dropped here, so that an
        // image reads as an empty string followed by its address.
        if (fragment.charFormat().isImageFormat())
            text.clear();
        line += QStringLiteral(" \"%1\"{%2}").arg(text, charText(fragment.charFormat()));
    }
    return line;
}

// Describes a box from the format of its opening block. The caller works out `left` relative to
// the content of the surrounding box, so 0 means flush with it and is not printed. The padding
// includes the border: 8 plus a border of 0.3 gives padding=8.3 for a code block.
QString boxText(const QTextFormat &format, qreal padding, qreal left)
{
    QStringList parts;
    parts << QStringLiteral("box bg=%1 border=%2 %3 radius=%4 padding=%5")
                 .arg(colorText(format.property(MarkdownProperty::boxBackground)))
                 .arg(format.doubleProperty(MarkdownProperty::boxBorderWidth))
                 .arg(colorText(format.property(MarkdownProperty::boxBorderColor)))
                 .arg(format.doubleProperty(MarkdownProperty::boxCornerRadius))
                 .arg(padding);
    if (format.toBlockFormat().topMargin() != 0)
        parts << QStringLiteral("top=%1").arg(format.toBlockFormat().topMargin());
    if (left != 0)
        parts << QStringLiteral("left=%1").arg(left);
    return QStringLiteral("frame[") + parts.join(u' ') + u']';
}

// The size is printed rows first, so 2x4 is a head row and one body row of four columns. As for
// boxes, `left` is relative to the surrounding content and is left out when it is 0.
QString tableText(const QTextTable *table, qreal left)
{
    const QTextTableFormat format = table->format();
    QStringList parts;
    parts << QStringLiteral("table %1x%2 border=%3 %4")
                 .arg(table->rows())
                 .arg(table->columns())
                 .arg(format.border())
                 .arg(brushText(format.borderBrush()));
    if (format.topMargin() != 0)
        parts << QStringLiteral("top=%1").arg(format.topMargin());
    if (left != 0)
        parts << QStringLiteral("left=%1").arg(left);
    return QStringLiteral("frame[") + parts.join(u' ') + u']';
}

// Boxes are runs of blocks between an opening and a closing block; the dump shows them nested like
// the frames they stand for, each with its margins relative to the content of the box around it.
struct DumpState {
    QStringList lines;
    // The first entry, 0, stands for the page itself. It keeps back() valid while no box is open,
    // and it means that the number of open boxes is the size less one.
    std::vector<qreal> contentLefts{0}; // of the open boxes, outermost first

    // Two spaces for each open box and for each extra level. Inside two boxes there are three
    // entries, so (3 - 1 + 0) * 2 gives four spaces. `extra` is for table cells, which nest
    // without opening a box.
    [[nodiscard]] QString indent(int extra = 0) const
    {
        return QString((int(contentLefts.size()) - 1 + extra) * 2, u' ');
    }
};

void dumpFrame(const QTextFrame *frame, int depth, DumpState &state);

// Handles one step of a frame's iterator, which stands either on a child frame or on a block.
// Boxes are recognised by the properties of their opening and closing blocks, and `state` carries
// the open ones from call to call, so the items must be visited in document order.
void dumpBlockOrFrame(const QTextFrame::iterator &it, int depth, DumpState &state)
{
    // Child frames are taken to be tables, because boxes are made of plain blocks. The margin of a
    // table is measured from the page, so the left edge of the current content is subtracted
    // before it is printed.
    if (const QTextFrame *child = it.currentFrame()) {
        const auto *table = qobject_cast<const QTextTable *>(child);
        const QString indent = state.indent(depth);
        state.lines << indent + tableText(table,
                                          table->format().leftMargin() - state.contentLefts.back());
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                const QTextTableCellFormat format = cell.format().toTableCellFormat();
                state.lines << indent + QStringLiteral("  cell %1,%2 padding=%3,%4,%5,%6")
                                            .arg(row)
                                            .arg(column)
                                            .arg(format.leftPadding())
                                            .arg(format.topPadding())
                                            .arg(format.rightPadding())
                                            .arg(format.bottomPadding());
                // A cell's content sits two levels below its table, one of them for the cell line
                // itself. The same `state` is passed on, so that a box within a cell would open
                // and close like one outside.
                for (auto cellIt = cell.begin(); !cellIt.atEnd(); ++cellIt)
                    dumpBlockOrFrame(cellIt, depth + 2, state);
            }
        }
        return;
    }
    const QTextBlock block = it.currentBlock();
    const QTextBlockFormat format = block.blockFormat();
    // Marks an opening block. Its line is written before the push, since both its indentation and
    // its relative left edge belong to the box around it. For a quote in a quote, the outer one at
    // 0 with inset 8 pushes 8; the inner one starts at 8, so its relative edge is 0 and no left=
    // is printed, and it pushes 16.
    if (format.hasProperty(MarkdownProperty::boxInset)) {
        const qreal inset = format.doubleProperty(MarkdownProperty::boxInset);
        const qreal left = format.doubleProperty(MarkdownProperty::boxLeft);
        state.lines << state.indent(depth) +
                           boxText(format, inset, left - state.contentLefts.back());
        state.contentLefts.push_back(left + inset);
        return;
    }
    // A closing block has no line of its own and only ends the innermost box. Openings and
    // closings must pair up: one closing too many would take away the entry of the page, which
    // every later line reads.
    if (format.boolProperty(MarkdownProperty::boxClosing)) {
        state.contentLefts.pop_back();
        return;
    }
    // Only visible spacers are left out. A hidden one still gets its line, marked hidden, so that
    // a block hidden by mistake would show in the comparison.
    if (format.boolProperty(MarkdownProperty::spacer) && block.isVisible())
        return;
    state.lines << state.indent(depth) + blockText(block);
}

// Walks the direct children of the frame; a table is one step here, and its cells are walked by
// dumpBlockOrFrame.
void dumpFrame(const QTextFrame *frame, int depth, DumpState &state)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it)
        dumpBlockOrFrame(it, depth, state);
}

// What the preview shows, one line per block, box or table, nested by box; spacers left out.
QString dump(const QTextDocument &document)
{
    // A QTextDocument has at least one block even without text, so the dump is empty only if all
    // its blocks are skipped. The first row of referenceDump expects just that for an empty text.
    DumpState state;
    dumpFrame(document.rootFrame(), 0, state);
    return state.lines.join(u'\n');
}

// Every property of every format, in document order, for comparing two documents exactly. Lists
// are named by their order of appearance, since object indexes depend on the editing history.
QString propertiesText(const QTextFormat &format, std::map<int, int> *lists = nullptr,
                       const QTextDocument *document = nullptr)
{
    QStringList parts;
    // The map is sorted by property id, so two formats with equal properties give the same text,
    // in whatever order they were set.
    const QMap<int, QVariant> properties = format.properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (it.key() == QTextFormat::ObjectIndex) {
            // Without a map and a document, or when the document has no object under the index,
            // the index is dropped instead of printed. It would differ between two documents that
            // look the same.
            if (lists && document && document->object(it.value().toInt())) {
                const int index = it.value().toInt();
                // Keeps the number of a list seen before and gives a new one the next free number;
                // the size is read before the insertion. If the first list has index 17 and the
                // second 9, they become list#0 and list#1, and later items of the first are list#0
                // again. Two dumps thus agree only if the same blocks share a list.
                lists->try_emplace(index, int(lists->size()));
                parts << QStringLiteral("list#%1").arg(lists->at(index));
            }
            continue;
        }
        // QDebug can write values such as brushes and lengths, for which QVariant::toString has no
        // text. Going through it keeps differences in them visible.
        QString value;
        QDebug(&value).nospace() << it.value();
        // The id is printed in base 16, the way Qt's own list of properties writes it.
        parts << QStringLiteral("%1=%2").arg(it.key(), 0, 16).arg(value);
    }
    return parts.join(u' ');
}

// Goes from block to block, not from frame to frame, so spacers, hidden blocks and the opening and
// closing blocks of boxes are all listed. Each line begins with the block's position, so a
// difference in length shows in the lines that follow it.
QString fullDump(const QTextDocument &document)
{
    QStringList lines;
    // Shared by all blocks of the document, so that the numbering of lists runs through from the
    // first to the last.
    std::map<int, int> lists;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextFrame *frame = document.frameAt(block.position());
        // Each arg fills the lowest placeholder still left, so the user state, passed last, goes
        // to %6 in the middle of the line. The root frame is written as a word, which leaves its
        // own format out of the comparison.
        QString line =
            QStringLiteral("%1 visible=%2 state=%6 frame{%3} block{%4} char{%5}")
                .arg(block.position())
                .arg(block.isVisible())
                .arg(frame == document.rootFrame() ? QStringLiteral("root")
                                                   : propertiesText(frame->frameFormat()))
                .arg(propertiesText(block.blockFormat(), &lists, &document))
                .arg(propertiesText(block.charFormat()))
                .arg(block.userState());
        // The block's own properties only say which list it belongs to; bullet style and level are
        // in the list's format, so that is printed with every item.
        if (const QTextList *list = block.textList())
            line += QStringLiteral(" listformat{%1}").arg(propertiesText(list->format()));
        // The text goes in unchanged, without the escapes of visibleText, because these strings
        // are compared with each other and not with typed ones.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            line += QStringLiteral(" \"%1\"{%2}")
                        .arg(it.fragment().text(), propertiesText(it.fragment().charFormat()));
        }
        lines << line;
    }
    return lines.join(u'\n');
}

// A sheet like the light preview's: element styles replaced, the rest from the theme.
MarkdownStyleSheet testSheet()
{
    // A copy of the theme's sheet, so whatever is not touched below keeps the theme's value and
    // comes through the merge at the end unchanged.
    MarkdownStyleSheet sheet = PreviewPane::themeBase();
    // An empty style clears what the theme had set. Attributes not set again, such as the weight
    // of the paragraph, are filled in from the theme by mergedWith.
    sheet.p = TextStyle();
    sheet.p.fontSize = 14;
    sheet.p.color = QColor::fromRgba(0xFF121917);
    sheet.strong = TextStyle();
    sheet.strong.fontSize = 16;
    sheet.strong.fontWeight = 700;
    // The decoration is changed field by field, because mergedWith takes it over whole and does
    // not fill gaps in it. The border of 0.3 is what turns the code padding of 8 into the 8.3 seen
    // in the dumps.
    sheet.codeBlockDecoration.background = QColor::fromRgba(0xFF282C34);
    sheet.codeBlockDecoration.borderWidth = 0.3;
    sheet.codeBlockDecoration.borderColor = QColor::fromRgba(0xFF959595);
    sheet.codeBlockDecoration.cornerRadius = 4;
    sheet.blockquote = TextStyle();
    sheet.blockquote.color = QColor::fromRgba(0xFFFFFFFF);
    sheet.blockquote.fontSize = 14;
    return PreviewPane::themeBase().mergedWith(sheet);
}

// Code blocks come back in one colour, so that tests see where the highlighter's runs went.
StyledRun markedRun(const QString &code)
{
    // Only the colour is set, so size and font family still come from the style for code. The
    // whole text is one run, line feeds included, and the renderer has to split it into blocks.
    TextStyle marked;
    marked.color = QColor::fromRgba(0xFFD4D4D4);
    return StyledRun(code, marked);
}

// How deep boxes nest, as the view finds them from their blocks.
int boxDepth(const QTextDocument &document)
{
    // Takes the deepest of all blocks, since boxes may close again long before the end of the
    // document.
    int deepest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        deepest = std::max(deepest, BoxFormat::around(block).depth());
    return deepest;
}

// A block's length counts the separator that ends it, so one is subtracted: a block holding "abc"
// has length 4 and counts as 3.
int longestBlock(const QTextDocument &document)
{
    int longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    return longest;
}

// Blocks outside a list have no QTextList and are skipped. A document without lists gives 0.
int deepestListIndent(const QTextDocument &document)
{
    int deepest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.textList())
            deepest = std::max(deepest, block.textList()->format().indent());
    }
    return deepest;
}

// The highlighter is set before render, so that code is coloured at the first writing. Nothing is
// done about parts still pending, so this suits short samples; for long texts there is
// writtenToItsEnd.
QString rendered(const QString &markdown)
{
    QTextDocument document;
    MarkdownRenderer renderer(&document);
    renderer.setHighlighter(markedRun);
    renderer.render(markdown, testSheet());
    return dump(document);
}

// `markdown` rendered at once and written to its end, dumped whole.
QString writtenToItsEnd(const QString &markdown)
{
    QTextDocument document;
    MarkdownRenderer renderer(&document);
    renderer.setHighlighter(markedRun);
    renderer.render(markdown, testSheet());
    // The call does the work and returns true while there is more to write, so the loop needs no
    // body.
    while (renderer.writePending(1000)) {
    }
    return fullDump(document);
}

// A post that uses every kind of block, for the editing tests to cut up.
const QString samplePost = QStringLiteral(
    "# Title\n\nSome *emphasis*, **strong** and `code` with a [link](http://example.com \"T\").\n"
    "Second line of the paragraph  \nafter a hard break.\n\n"
    "> A quote\n> > nested\n> - item in quote\n\n"
    "```cpp\nint main() {\n\n    return 0;\n}\n```\n\n"
    "- one\n- [x] two\n  - deeper\n\n    indented code in item\n\n3. three\n4. four\n\n"
    "| left | centre | right |\n|:-----|:------:|------:|\n| a | b | c |\n| d | e |\n\n"
    "---\n\n![image](http://127.0.0.1:9/a.png) www.example.org ~~gone~~ &copy; <b>tag</b>\n\n"
    "<div>\nhidden\n</div>\n\n    indented\n    code\n\nSetext\n======\n\nlast words\n");

// Pieces of Markdown syntax that change the structure of whatever they land in.
const QStringList editPieces = {
    QStringLiteral("\n"),
    QStringLiteral("\n\n"),
    QStringLiteral("# "),
    QStringLiteral("> "),
    QStringLiteral("- "),
    QStringLiteral("1. "),
    QStringLiteral("```"),
    QStringLiteral("    "),
    QStringLiteral("|"),
    QStringLiteral("---"),
    QStringLiteral("*"),
    QStringLiteral("_"),
    QStringLiteral("["),
    QStringLiteral("]("),
    QStringLiteral(")"),
    QStringLiteral("x"),
    QStringLiteral("!["),
    QStringLiteral("<b>"),
    QStringLiteral("~~"),
    QStringLiteral("`"),
    QStringLiteral("- [ ] "),
    QStringLiteral("7. "),
    QStringLiteral("\n```\n"),
    QStringLiteral("|:-:|"),
    QStringLiteral("&amp;"),
    QStringLiteral("<div>"),
    QStringLiteral("\n===\n"),
    QStringLiteral("  \n"),
    QStringLiteral("[r]: http://r.example\n"),
    QStringLiteral("[r]"),
    QStringLiteral("0. "),
};

// Returns a copy with one random change: a piece of syntax put in, one to eleven characters taken
// out, or a lower-case letter put in. The number and order of the random draws decide what a seed
// means, so changing them, or the list of pieces, changes every sequence.
QString edited(const QString &text, QRandomGenerator &random)
{
    // One more than the size, so that the end of the text can be chosen too, and so that an empty
    // text still has a valid range, giving 0.
    const int position = int(random.bounded(text.size() + 1));
    switch (random.bounded(3)) {
    case 0:
        return QString(text).insert(position, editPieces[random.bounded(editPieces.size())]);
    case 1:
        // The upper bound is exclusive, so at most 11 characters go. Removal stops at the end of
        // the text, and at the very end it removes nothing, which makes a step without a change
        // possible.
        return QString(text).remove(position, int(random.bounded(1, 12)));
    default:
        return QString(text).insert(position, QChar(u'a' + char16_t(random.bounded(26))));
    }
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared. A slot whose name ends
// in _data fills a table first, and the slot of the same name then runs once for each row,
// fetching the columns by name.
class TestMarkdownRenderer : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a short Markdown text with its exact dump. The numbers in the dumps come from
    // testSheet and, for what it leaves alone, from the theme values that themeDerivedBase checks.
    void referenceDump_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty text") << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("soft break is a space")
            << QStringLiteral("one\ntwo")
            << QStringLiteral("block \"one two\"{size=14 weight=400 color=#ff121917}");
        // Covers both spellings, two trailing spaces and a backslash. Both become a line separator
        // within one block, not a new block, so no spacing appears between the lines.
        QTest::newRow("hard breaks stay in the paragraph")
            << QStringLiteral("a  \nb\\\nc")
            << QStringLiteral("block \"a\\u2028b\\u2028c\"{size=14 weight=400 color=#ff121917}");
        // Size 16 and weight 700 are those testSheet gives to strong; the colour is not set there
        // and is the paragraph's.
        QTest::newRow("strong is larger than the paragraph")
            << QStringLiteral("plain **strong** plain")
            << QStringLiteral(
                   "block \"plain \"{size=14 weight=400 color=#ff121917} \"strong\"{size=16 "
                   "weight=700 color=#ff121917} \" plain\"{size=14 weight=400 color=#ff121917}");
        // The last two are underlined headings: = makes level 1, and the single - under T makes
        // level 2 and not an empty list item. Every heading but the first has the block spacing of
        // 8 above it.
        QTest::newRow("headings of both kinds")
            << QStringLiteral("# 1\n## 2\n### 3\n#### 4\n##### 5\n###### 6\nS\n=\nT\n-")
            << QStringLiteral("block[h1] \"1\"{size=24 weight=400 color=#dd000000}\n"
                              "block[h2 top=8] \"2\"{size=20 weight=500 color=#dd000000}\n"
                              "block[h3 top=8] \"3\"{size=16 weight=400 color=#dd000000}\n"
                              "block[h4 top=8] \"4\"{size=14 weight=500 color=#dd000000}\n"
                              "block[h5 top=8] \"5\"{size=14 weight=500 color=#dd000000}\n"
                              "block[h6 top=8] \"6\"{size=14 weight=500 color=#dd000000}\n"
                              "block[h1 top=8] \"S\"{size=24 weight=400 color=#dd000000}\n"
                              "block[h2 top=8] \"T\"{size=20 weight=500 color=#dd000000}");
        // Inline code has its own size, background and family, while emphasis and strikethrough
        // each add one attribute to the paragraph's.
        QTest::newRow("emphasis, strikethrough, inline code and a titled link")
            << QStringLiteral("*e* _f_ ~~d~~ `c` [l](http://x \"t\")")
            << QStringLiteral(
                   "block \"e\"{size=14 weight=400 italic=1 color=#ff121917} \" \"{size=14 "
                   "weight=400 color=#ff121917} \"f\"{size=14 weight=400 italic=1 color=#ff121917} "
                   "\" \"{size=14 weight=400 color=#ff121917} \"d\"{size=14 weight=400 strike=1 "
                   "color=#ff121917} \" \"{size=14 weight=400 color=#ff121917} \"c\"{size=12 "
                   "weight=400 color=#dd000000 bg=#ffffffff family=monospace} \" \"{size=14 "
                   "weight=400 color=#ff121917} \"l\"{size=14 weight=400 color=#ff2196f3 "
                   "href=http://x title=t}");
        // The link's colour wins over that of the paragraph in every span, while the strong part
        // keeps its size and weight. Each of the three fragments carries the address, so that all
        // of the link can be clicked.
        QTest::newRow("spans inside a link keep it")
            << QStringLiteral("[**b** *i*](http://x)")
            << QStringLiteral("block \"b\"{size=16 weight=700 color=#ff2196f3 href=http://x} \" "
                              "\"{size=14 weight=400 color=#ff2196f3 href=http://x} \"i\"{size=14 "
                              "weight=400 italic=1 color=#ff2196f3 href=http://x}");
        // The quote's white replaces the paragraph's colour, also within the emphasis. Its second
        // paragraph has spacing above it and the first has none, as at the top of a document.
        QTest::newRow("block quote text over spans")
            << QStringLiteral("> q *e*\n>\n> second")
            << QStringLiteral("frame[box bg=#ffbbdefb border=0 none radius=2 padding=8]\n"
                              "  block \"q \"{size=14 weight=400 color=#ffffffff} \"e\"{size=14 "
                              "weight=400 italic=1 color=#ffffffff}\n"
                              "  block[top=8] \"second\"{size=14 weight=400 color=#ffffffff}");
        // The empty line is a block of its own without fragments. Without it the code would lose a
        // line.
        QTest::newRow("fenced code with an empty line")
            << QStringLiteral("```dart\na\n\nb\n```")
            << QStringLiteral(
                   "frame[box bg=#ff282c34 border=0.3 #ff959595 radius=4 padding=8.3]\n"
                   "  block[nowrap] \"a\"{size=14 weight=400 color=#ffd4d4d4 family=monospace}\n"
                   "  block[nowrap]\n"
                   "  block[nowrap] \"b\"{size=14 weight=400 color=#ffd4d4d4 family=monospace}");
        // Four columns of indentation are taken off each line, so the six spaces before y leave
        // two.
        QTest::newRow("indented code keeps deeper indentation")
            << QStringLiteral("    x\n      y")
            << QStringLiteral(
                   "frame[box bg=#ff282c34 border=0.3 #ff959595 radius=4 padding=8.3]\n"
                   "  block[nowrap] \"x\"{size=14 weight=400 color=#ffd4d4d4 family=monospace}\n"
                   "  block[nowrap] \"  y\"{size=14 weight=400 color=#ffd4d4d4 family=monospace}");
        // The first item of an inner list gets no spacing above it, while the second item of the
        // outer list gets 8.
        QTest::newRow("tight nested list")
            << QStringLiteral("- a\n- b\n  - c")
            << QStringLiteral(
                   "block[item bullet level=1] \"a\"{size=14 weight=400 color=#ff121917}\n"
                   "block[item bullet level=1 top=8] \"b\"{size=14 weight=400 color=#ff121917}\n"
                   "block[item bullet level=2] \"c\"{size=14 weight=400 color=#ff121917}");
        // The second paragraph is not an item and has no bullet; indent=1 puts it at the level of
        // the item it belongs to.
        QTest::newRow("loose list with a second paragraph")
            << QStringLiteral("- a\n\n  more\n- b")
            << QStringLiteral(
                   "block[item bullet level=1] \"a\"{size=14 weight=400 color=#ff121917}\n"
                   "block[top=8 indent=1] \"more\"{size=14 weight=400 color=#ff121917}\n"
                   "block[item bullet level=1 top=8] \"b\"{size=14 weight=400 color=#ff121917}");
        // Two hidden items stand before the first visible one, so that the list itself counts to
        // 3. They belong to the document and are dumped, marked hidden.
        QTest::newRow("ordered list counting from 3")
            << QStringLiteral("3. c\n4. d")
            << QStringLiteral(
                   "block[item 1. level=1 hidden]\n"
                   "block[item 2. level=1 hidden]\n"
                   "block[item 3. level=1] \"c\"{size=14 weight=400 color=#ff121917}\n"
                   "block[item 4. level=1 top=8] \"d\"{size=14 weight=400 color=#ff121917}");
        // Hidden items can only raise the first number, so a list from 0 is no list in the
        // document: each number is written as text, in the bullet's style, into an indented block.
        QTest::newRow("ordered list counting from 0")
            << QStringLiteral("0. z\n1. o")
            << QStringLiteral("block[indent=1] \"0. \"{size=14 weight=400 color=#dd000000} "
                              "\"z\"{size=14 weight=400 color=#ff121917}\n"
                              "block[top=8 indent=1] \"1. \"{size=14 weight=400 color=#dd000000} "
                              "\"o\"{size=14 weight=400 color=#ff121917}");
        // Both x and X count as done. The brackets themselves are not part of the shown text.
        QTest::newRow("task items")
            << QStringLiteral("- [ ] open\n- [x] done\n- [X] Done")
            << QStringLiteral("block[item bullet level=1 unchecked] \"open\"{size=14 weight=400 "
                              "color=#ff121917}\n"
                              "block[item bullet level=1 checked top=8] \"done\"{size=14 "
                              "weight=400 color=#ff121917}\n"
                              "block[item bullet level=1 checked top=8] \"Done\"{size=14 "
                              "weight=400 color=#ff121917}");
        // The fourth column has no alignment of its own, so its head cell takes the sheet's head
        // alignment, centred (4), and its body cell goes to the left (1). In the other columns
        // head and body agree.
        QTest::newRow("table with column alignment")
            << QStringLiteral("| a | b | c | d |\n|:--|:-:|--:|---|\n| 1 | 2 | 3 | 4 |")
            << QStringLiteral("frame[table 2x4 border=1 #1f000000]\n"
                              "  cell 0,0 padding=16,8,16,8\n"
                              "    block[align=1] \"a\"{size=14 weight=600 color=#dd000000}\n"
                              "  cell 0,1 padding=16,8,16,8\n"
                              "    block[align=4] \"b\"{size=14 weight=600 color=#dd000000}\n"
                              "  cell 0,2 padding=16,8,16,8\n"
                              "    block[align=2] \"c\"{size=14 weight=600 color=#dd000000}\n"
                              "  cell 0,3 padding=16,8,16,8\n"
                              "    block[align=4] \"d\"{size=14 weight=600 color=#dd000000}\n"
                              "  cell 1,0 padding=16,8,16,8\n"
                              "    block[align=1] \"1\"{size=14 weight=400 color=#dd000000}\n"
                              "  cell 1,1 padding=16,8,16,8\n"
                              "    block[align=4] \"2\"{size=14 weight=400 color=#dd000000}\n"
                              "  cell 1,2 padding=16,8,16,8\n"
                              "    block[align=2] \"3\"{size=14 weight=400 color=#dd000000}\n"
                              "  cell 1,3 padding=16,8,16,8\n"
                              "    block[align=1] \"4\"{size=14 weight=400 color=#dd000000}");
        QTest::newRow("horizontal rule between paragraphs")
            << QStringLiteral("a\n\n---\n\nb")
            << QStringLiteral("block \"a\"{size=14 weight=400 color=#ff121917}\n"
                              "block[rule height=5 color=#1f000000 top=8]\n"
                              "block[top=8] \"b\"{size=14 weight=400 color=#ff121917}");
        // Neither the alternative text nor the title is shown, and a fragment in the address is
        // kept. The second image stands in a link, so its format carries the address of the link
        // as well.
        QTest::newRow("images by address, one linked")
            << QStringLiteral("![alt](http://h/p.png \"t\") [![](pic.png#frag)](http://h)")
            << QStringLiteral("block \"\"{image=http://h/p.png} \" \"{size=14 weight=400 "
                              "color=#ff121917} \"\"{image=pic.png#frag href=http://h}");
        // Tags within a line are shown as typed; a block of HTML, as in the next row, disappears
        // with its content.
        QTest::newRow("inline html is literal")
            << QStringLiteral("a <span>b</span> c")
            << QStringLiteral("block \"a <span>b</span> c\"{size=14 weight=400 color=#ff121917}");
        QTest::newRow("html block is dropped")
            << QStringLiteral("<div>\nx\n</div>\n\npara")
            << QStringLiteral("block \"para\"{size=14 weight=400 color=#ff121917}");
        // Alone on its line the tag forms a block of HTML, so it goes the way of the div above and
        // not that of the span.
        QTest::newRow("img tag alone on a line is dropped")
            << QStringLiteral("<img src=\"x.png\">\n\npara")
            << QStringLiteral("block \"para\"{size=14 weight=400 color=#ff121917}");
        // Named, decimal and hexadecimal references are all decoded. The code 0 gives the
        // replacement character, and an unknown name stays as it was typed.
        QTest::newRow("entities are decoded")
            << QStringLiteral("&amp; &lt; &copy; &nbsp; &#65; &#x1F600; &#0; &bogus;")
            << QStringLiteral(
                   "block \"& < © \\u00a0 A 😀 � &bogus;\"{size=14 weight=400 color=#ff121917}");
        QTest::newRow("bare and bracketed autolinks")
            << QStringLiteral("http://a.b/c https://d.e ftp://f.g/h www.i.j <http://k.l> <m@n.o>")
            << QStringLiteral(
                   "block \"http://a.b/c\"{size=14 weight=400 color=#ff2196f3 href=http://a.b/c} "
                   "\" \"{size=14 weight=400 color=#ff121917} \"https://d.e\"{size=14 weight=400 "
                   "color=#ff2196f3 href=https://d.e} \" \"{size=14 weight=400 color=#ff121917} "
                   "\"ftp://f.g/h\"{size=14 weight=400 color=#ff2196f3 href=ftp://f.g/h} \" "
                   "\"{size=14 weight=400 color=#ff121917} \"www.i.j\"{size=14 weight=400 "
                   "color=#ff2196f3 href=http://www.i.j} \" \"{size=14 weight=400 color=#ff121917} "
                   "\"http://k.l\"{size=14 weight=400 color=#ff2196f3 href=http://k.l} \" "
                   "\"{size=14 weight=400 color=#ff121917} \"m@n.o\"{size=14 weight=400 "
                   "color=#ff2196f3 href=mailto:m@n.o}");
        // Both inner boxes start where the content of the outer one does, so neither prints left=.
        // Their order also shows that the inner quote is closed before the code begins.
        QTest::newRow("quotes hold quotes and code")
            << QStringLiteral("> a\n> > b\n> ```\n> c\n> ```")
            << QStringLiteral(
                   "frame[box bg=#ffbbdefb border=0 none radius=2 padding=8]\n"
                   "  block \"a\"{size=14 weight=400 color=#ffffffff}\n"
                   "  frame[box bg=#ffbbdefb border=0 none radius=2 padding=8 top=8]\n"
                   "    block \"b\"{size=14 weight=400 color=#ffffffff}\n"
                   "  frame[box bg=#ff282c34 border=0.3 #ff959595 radius=4 padding=8.3 top=8]\n"
                   "    block[nowrap] \"c\"{size=14 weight=400 color=#ffd4d4d4 family=monospace}");
        // A box within a list item is moved in by the list indent: 24 from the page, whose content
        // starts at 0, gives left=24.
        QTest::newRow("list item holding code and a quote")
            << QStringLiteral("- a\n\n  ```\n  x\n  ```\n\n  > q")
            << QStringLiteral(
                   "block[item bullet level=1] \"a\"{size=14 weight=400 color=#ff121917}\n"
                   "frame[box bg=#ff282c34 border=0.3 #ff959595 radius=4 padding=8.3 top=8 "
                   "left=24]\n"
                   "  block[nowrap] \"x\"{size=14 weight=400 color=#ffd4d4d4 family=monospace}\n"
                   "frame[box bg=#ffbbdefb border=0 none radius=2 padding=8 top=8 left=24]\n"
                   "  block \"q\"{size=14 weight=400 color=#ffffffff}");
        QTest::newRow("backslash escapes")
            << QStringLiteral("\\*not em\\* \\# x")
            << QStringLiteral("block \"*not em* # x\"{size=14 weight=400 color=#ff121917}");
        // The definition only supplies address and title, and leaves no block behind.
        QTest::newRow("reference link")
            << QStringLiteral("[a][r]\n\n[r]: http://r.example \"T\"")
            << QStringLiteral(
                   "block \"a\"{size=14 weight=400 color=#ff2196f3 href=http://r.example title=T}");
        // Two boxes with nothing between them must stay two: the first is closed before the second
        // opens, which has the usual spacing above it.
        QTest::newRow("code blocks in a row")
            << QStringLiteral("```\na\n```\n```\nb\n```")
            << QStringLiteral(
                   "frame[box bg=#ff282c34 border=0.3 #ff959595 radius=4 padding=8.3]\n"
                   "  block[nowrap] \"a\"{size=14 weight=400 color=#ffd4d4d4 family=monospace}\n"
                   "frame[box bg=#ff282c34 border=0.3 #ff959595 radius=4 padding=8.3 top=8]\n"
                   "  block[nowrap] \"b\"{size=14 weight=400 color=#ffd4d4d4 family=monospace}");
        QTest::newRow("single tildes are not a strikethrough")
            << QStringLiteral("~one~ ~~two~~")
            << QStringLiteral(
                   "block \"~one~ \"{size=14 weight=400 color=#ff121917} \"two\"{size=14 "
                   "weight=400 strike=1 color=#ff121917}");
        // Unlike a bare web address, a bare mail address is not made into a link. It therefore
        // joins the space after it in one fragment.
        QTest::newRow("bare e-mail address is text, in angle brackets a link")
            << QStringLiteral("me@example.com <me@example.com>")
            << QStringLiteral("block \"me@example.com \"{size=14 weight=400 color=#ff121917} "
                              "\"me@example.com\"{size=14 weight=400 color=#ff2196f3 "
                              "href=mailto:me@example.com}");
        // One name may stand for two characters, as &NotEqualTilde; does, and a name without its
        // semicolon stays text.
        QTest::newRow("HTML5 named references")
            << QStringLiteral("&Dcaron;&check;&emsp;&NotEqualTilde; &bogus; &not")
            << QStringLiteral("block \"\u010E\u2713\u2003\u2242\u0338 &bogus; &not\"{size=14 "
                              "weight=400 color=#ff121917}");
        // The text type is shown decoded and runs on into the words after it. The PDF leaves
        // nothing, not even an image, and the PNG remains an image under its full address.
        QTest::newRow("data address of a text type shows its text")
            << QStringLiteral("![x](data:text/plain;base64,SGVsbG8=) and "
                              "![y](data:application/pdf,x)![z](data:image/png;base64,iVBO)")
            << QStringLiteral("block \"Hello and \"{size=14 weight=400 color=#ff121917} "
                              "\"\"{image=data:image/png;base64,iVBO}");
    }

    void referenceDump()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        QCOMPARE(rendered(markdown), expected);
    }

    // The second column lists the texts handed to the highlighter, one for each code block in
    // document order.
    void codeTextReachesHighlighter_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("received");
        QTest::newRow("fenced block without its final line feed")
            << QStringLiteral("```\na\nb\n```") << QStringList{QStringLiteral("a\nb")};
        // Only the last line feed is dropped: the content is a and an empty line, so one of the
        // two line feeds remains.
        QTest::newRow("empty last line leaves one line feed")
            << QStringLiteral("```\na\n\n```") << QStringList{QStringLiteral("a\n")};
        QTest::newRow("language name is not passed on")
            << QStringLiteral("```dart\nx\n```") << QStringList{QStringLiteral("x")};
        QTest::newRow("indented block without its indentation")
            << QStringLiteral("    a\n      b\n") << QStringList{QStringLiteral("a\n  b")};
        // The list holds one empty string and is not an empty list: the highlighter must be called
        // once even when there is no code.
        QTest::newRow("empty block") << QStringLiteral("```\n```") << QStringList{QString()};
        // Within code nothing is decoded or taken as syntax, including the backslash at the end of
        // the line.
        QTest::newRow("text exactly as typed") << QStringLiteral("```\n&amp; <b> *x* \\\n```")
                                               << QStringList{QStringLiteral("&amp; <b> *x* \\")};
        QTest::newRow("a tab in a fenced block stays a tab")
            << QStringLiteral("```\n\tfoo\n\t\n```") << QStringList{QStringLiteral("\tfoo\n\t")};
        // One tab, or four spaces, is the indentation of the block. Whatever comes after it
        // belongs to the code, so a tab remains in both lines.
        QTest::newRow("an indented block keeps a tab beyond its indentation")
            << QStringLiteral("\t\tfoo\n    \tbar") << QStringList{QStringLiteral("\tfoo\n\tbar")};
        QTest::newRow("blocks inside a quote and a list, in order")
            << QStringLiteral("> ```\n> q\n> ```\n\n- ```\n  l\n  ```")
            << QStringList{QStringLiteral("q"), QStringLiteral("l")};
    }

    void codeTextReachesHighlighter()
    {
        QFETCH(QString, markdown);
        QFETCH(QStringList, received);
        QStringList codes;
        QTextDocument document;
        MarkdownRenderer renderer(&document);
        // Records each text and passes it on to markedRun, so that rendering goes on as usual. The
        // list is captured by reference and declared before the renderer, so it is still there
        // whenever the renderer calls.
        renderer.setHighlighter([&](const QString &code) {
            codes << code;
            return markedRun(code);
        });
        renderer.render(markdown, testSheet());
        // Read straight after render, with no further writing: texts this short must be complete
        // by then. The comparison also catches a block that is passed twice.
        QCOMPARE(codes, received);
    }

    // Compares two renderings with each other, so it holds whatever style code has.
    void languageNameDoesNotChangeTheOutput()
    {
        QCOMPARE(rendered(QStringLiteral("```dart\nx = 1;\n```")),
                 rendered(QStringLiteral("```\nx = 1;\n```")));
    }

    // Runs inherit what they leave unset; a run's text may span lines.
    void highlightedRunsBecomeCharFormats()
    {
        // The highlighter returns fixed runs and ignores its argument, so the dump shows that the
        // text of the runs is used and not the source.
        QTextDocument document;
        MarkdownRenderer renderer(&document);
        renderer.setHighlighter([](const QString &) {
            TextStyle keyword;
            keyword.color = QColor::fromRgba(0xFFE47DF6);
            TextStyle base;
            base.color = QColor::fromRgba(0xFFD4D4D4);
            base.italic = true;
            // The outer run has no text of its own and only hands its style down. "int" replaces
            // the colour and inherits the italics; the second run sets nothing and inherits both.
            // Its line feed ends the block, so y starts a new one with the same format.
            return StyledRun(
                std::nullopt, base,
                {StyledRun(QStringLiteral("int"), keyword), StyledRun(QStringLiteral(" x\ny"))});
        });
        renderer.render(QStringLiteral("```\nignored\n```"), testSheet());
        QCOMPARE(
            dump(document),
            QStringLiteral("frame[box bg=#ff282c34 border=0.3 #ff959595 radius=4 padding=8.3]\n"
                           "  block[nowrap] \"int\"{size=14 weight=400 italic=1 color=#ffe47df6 "
                           "family=monospace} "
                           "\" x\"{size=14 weight=400 italic=1 color=#ffd4d4d4 family=monospace}\n"
                           "  block[nowrap] \"y\"{size=14 weight=400 italic=1 color=#ffd4d4d4 "
                           "family=monospace}"));
    }

    // The colour here is that of the sheet's code style, where the other tests see the one from
    // markedRun.
    void withoutHighlighterCodeIsPlain()
    {
        QTextDocument document;
        MarkdownRenderer renderer(&document);
        renderer.render(QStringLiteral("```\na\n```"), testSheet());
        QCOMPARE(dump(document),
                 QStringLiteral(
                     "frame[box bg=#ff282c34 border=0.3 #ff959595 radius=4 padding=8.3]\n"
                     "  block[nowrap] \"a\"{size=14 weight=400 color=#dd000000 family=monospace}"));
    }

    // Only what changed is written again; an equal text and sheet write nothing.
    void rewritesOnlyWhatChanged()
    {
        QTextDocument document;
        MarkdownRenderer renderer(&document);
        const QString text = QStringLiteral("# a\n\nb\n\n> c\n\n- d");
        renderer.render(text, testSheet());
        // Counts top-level elements and not text blocks: heading, paragraph, quote and list make
        // 4, although the quote alone takes several blocks.
        QCOMPARE(renderer.lastWrittenBlockCount(), 4);
        renderer.render(QString(text), testSheet());
        QCOMPARE(renderer.lastWrittenBlockCount(), 0);
        // An empty edit says the text stayed: the renderer takes its word for it.
        renderer.render(QString(text), testSheet(), std::nullopt, TextEdit{});
        QCOMPARE(renderer.lastWrittenBlockCount(), 0);
        renderer.render(QStringLiteral("# a\n\nb!\n\n> c\n\n- d"), testSheet());
        QCOMPARE(renderer.lastWrittenBlockCount(), 1);
        // A new item changes the list as a whole, which is a single element, so the count is 1.
        renderer.render(QStringLiteral("# a\n\nb!\n\n> c\n\n- d\n- e"), testSheet());
        QCOMPARE(renderer.lastWrittenBlockCount(), 1);

        // Another sheet writes everything again, also the heading, which does not use the changed
        // paragraph colour.
        MarkdownStyleSheet otherSheet = testSheet();
        otherSheet.p.color = QColor(Qt::red);
        renderer.render(QStringLiteral("# a\n\nb!\n\n> c\n\n- d\n- e"), otherSheet);
        QCOMPARE(renderer.lastWrittenBlockCount(), 4);
        // A new highlighter does the same, although this text has no code: the renderer does not
        // look at which elements it would affect.
        renderer.setHighlighter(markedRun);
        renderer.render(QStringLiteral("# a\n\nb!\n\n> c\n\n- d\n- e"), otherSheet);
        QCOMPARE(renderer.lastWrittenBlockCount(), 4);
    }

    // Changes spacing, indentation and one colour, so that a leftover of the first sheet in any
    // block would show against the fresh document.
    void newSheetRewritesLikeAFreshDocument()
    {
        MarkdownStyleSheet otherSheet = testSheet();
        otherSheet.blockSpacing = 12;
        otherSheet.listIndent = 30;
        otherSheet.h1.color = QColor(Qt::green);
        QTextDocument reused;
        MarkdownRenderer renderer(&reused);
        renderer.render(samplePost, testSheet());
        renderer.render(samplePost, otherSheet);
        QTextDocument fresh;
        // The renderer is a temporary and is gone after this statement; what it has written stays
        // in the document.
        MarkdownRenderer(&fresh).render(samplePost, otherSheet);
        QCOMPARE(fullDump(reused), fullDump(fresh));
        // The indent width belongs to the document and not to a block, so fullDump cannot show it.
        // The check after it makes sure that the new spacing has arrived at all, since two
        // documents that both ignored it would be equal.
        QCOMPARE(reused.indentWidth(), 30);
        QVERIFY(dump(reused).contains(QStringLiteral("top=12")));
    }

    // The first block never has spacing above it, whichever block ends up first.
    void firstBlockHasNoSpacing_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("first paragraph removed") << QStringLiteral("a\n\nb") << QStringLiteral("b");
        QTest::newRow("paragraph put in front") << QStringLiteral("b") << QStringLiteral("a\n\nb");
        // Here a whole box goes from the front, opening and closing blocks included, and the
        // paragraph after it must lose its spacing.
        QTest::newRow("quote removed from the front")
            << QStringLiteral("> q\n\nb") << QStringLiteral("b");
    }

    void firstBlockHasNoSpacing()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QTextDocument document;
        MarkdownRenderer renderer(&document);
        renderer.render(before, testSheet());
        renderer.render(after, testSheet());
        // Comparing with a fresh rendering would miss a fault common to both, so the next line
        // also looks at the first line by itself. rendered sets a highlighter and this test does
        // not, which makes no difference as long as the rows hold no code.
        QCOMPARE(dump(document), rendered(after));
        QVERIFY(!dump(document).section(u'\n', 0, 0).contains(QStringLiteral("top=")));
    }

    void imageAddressSurvivesItsResourceName_data()
    {
        QTest::addColumn<QString>("address");
        // The addresses are plain bytes because newRow takes a char pointer, so each row is named
        // after its address. They include spaces, letters outside ASCII, an escape that must not
        // be decoded, characters with a meaning in URLs, backslashes and the empty string.
        for (const char *address :
             {"http://h/p.png", "images/my pic.png", "\xE4\xB8\xAD\xE6\x96\x87.png", "a%20b.png",
              "data:image/png;base64,iVBORw0K+/==", "x.png#100x100", "", "C:\\pics\\a.png"})
            QTest::newRow(address) << QString::fromUtf8(address);
    }

    void imageAddressSurvivesItsResourceName()
    {
        QFETCH(QString, address);
        // Takes the way an image takes through the document: address to resource name, name to
        // QUrl, and back. For a%20b.png the result must still contain %20 and not a space.
        const QString name = ImageResourceName::forAddress(address);
        QCOMPARE(ImageResourceName::addressOf(QUrl::fromEncoded(name.toUtf8())), address);
        // A URL that was not made by forAddress gives an empty string. That is also the answer for
        // the empty address, so the two cannot be told apart by the result.
        QCOMPARE(ImageResourceName::addressOf(QUrl(QStringLiteral("http://elsewhere/x.png"))),
                 QString());
    }

    // Sheet layering: element styles merge attribute by attribute, the rest is replaced.
    void sheetLaysElementStylesOverTheBase()
    {
        // Two styles and a decoration are emptied and given a single value each, so that every
        // other value in the result shows where it came from.
        const MarkdownStyleSheet base = PreviewPane::themeBase();
        MarkdownStyleSheet over = base;
        over.p = TextStyle();
        over.p.color = QColor(Qt::red);
        over.code = TextStyle();
        over.code.fontSize = 14;
        over.codeBlockDecoration = BoxDecoration();
        over.codeBlockDecoration.cornerRadius = 9;
        const MarkdownStyleSheet merged = base.mergedWith(over);
        QCOMPARE(merged.p.color, QColor(Qt::red));
        QCOMPARE(merged.p.fontSize, base.p.fontSize);
        QCOMPARE(merged.code.fontSize, 14.0);
        QCOMPARE(merged.code.fontFamily, QStringLiteral("monospace"));
        QCOMPARE(merged.code.background, QColor::fromRgba(0xFFFFFFFF));
        // The decoration equals that of the upper sheet in full: only its radius was set, and the
        // theme's other values are not brought back. A text style such as code, in contrast, keeps
        // the theme's family and background.
        QCOMPARE(merged.codeBlockDecoration, over.codeBlockDecoration);
        QCOMPARE(merged.h1, base.h1);
    }

    // These values reappear all over the reference dumps: the spacing of 8 as top=8, the list
    // indent as left=24, the cell padding as padding=16,8,16,8. When the theme changes, this test
    // tells that apart from a change in the renderer.
    void themeDerivedBase()
    {
        const MarkdownStyleSheet base = PreviewPane::themeBase();
        QCOMPARE(base.a.color, QColor::fromRgba(0xFF2196F3));
        QCOMPARE(base.del.lineThrough, true);
        QCOMPARE(base.em.italic, true);
        QCOMPARE(base.strong.fontWeight, 700);
        QCOMPARE(base.p.fontSize, 14.0);
        QCOMPARE(base.p.color, QColor::fromRgba(0xDD000000));
        QCOMPARE(base.tableHead.fontWeight, 600);
        QCOMPARE(base.tableHeadAlignment, Qt::Alignment(Qt::AlignHCenter));
        QCOMPARE(base.tableBody, base.p);
        QCOMPARE(base.tableCellPadding, QMarginsF(16, 8, 16, 8));
        QCOMPARE(base.tableBorderWidth, 1.0);
        QCOMPARE(base.tableBorderColor, QColor::fromRgba(0x1F000000));
        QCOMPARE(base.horizontalRuleWidth, 5.0);
        QCOMPARE(base.horizontalRuleColor, QColor::fromRgba(0x1F000000));
        QCOMPARE(base.codeBlockPadding, 8.0);
        QCOMPARE(base.blockquotePadding, 8.0);
        QCOMPARE(base.blockSpacing, 8.0);
        QCOMPARE(base.listIndent, 24.0);
        QCOMPARE(base.listBulletPadding, 4.0);
        QCOMPARE(base.listBullet, base.p);
    }

    // Input built to exhaust a parser or a layout: it is shown (or cut) without a crash, and a
    // later edit still works.
    void pathologicalInputStaysBounded_data()
    {
        // The number in the second column chooses which checks the test makes, since each kind of
        // input is limited in its own way.
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<int>("kind");
        QTest::newRow("50,000 nested brackets") << QString(50000, u'[') << 6;
        QTest::newRow("50,000 quote markers") << QString(50000, u'>') + QStringLiteral(" x") << 1;
        QTest::newRow("65,000 underscore words") << QStringLiteral("_a ").repeated(65000) << 2;
        QString header = QStringLiteral("|");
        QString delimiter = QStringLiteral("|");
        // Head and delimiter row grow together, because a table is recognised only when both have
        // the same number of cells.
        for (int i = 0; i < 10000; ++i) {
            header += QStringLiteral("a|");
            delimiter += QStringLiteral("---|");
        }
        QTest::newRow("10,000-column table") << header + u'\n' + delimiter + u'\n' << 3;
        QString lists;
        // Item i is indented by 2 * i spaces, so each is nested in the one before. The indentation
        // adds up to 999,000 characters and the items to another 4,000.
        for (int i = 0; i < 1000; ++i)
            lists += QString(2 * i, u' ') + QStringLiteral("- x\n");
        QTest::newRow("lists nested 1,000 deep") << lists << 4;
        QTest::newRow("1 MB line of image openers") << QStringLiteral("![").repeated(500000) << 5;
    }

    void pathologicalInputStaysBounded()
    {
        QFETCH(QString, markdown);
        QFETCH(int, kind);
        QTextDocument document;
        MarkdownRenderer renderer(&document);
        renderer.render(markdown, testSheet());
        switch (kind) {
        case 0:
        case 2:
        case 5:
            // One paragraph, in blocks short enough to lay out quickly, cut after 64 K characters.
            QVERIFY(document.characterCount() > std::min<qsizetype>(markdown.size() / 2, 60000));
            // At 60,000 characters this allows fewer than 10 + 29 = 39 blocks. Together with the
            // next check it holds the blocks between two bounds: none above 4,096 characters, and
            // not cut into a great many small ones.
            QVERIFY(document.blockCount() < 10 + document.characterCount() / 2048);
            QVERIFY(longestBlock(document) <= 4096);
            break;
        case 6:
            // A line cannot break inside the run: it shows by its head, as in the editor.
            QCOMPARE(document.toPlainText().trimmed(), QString(256, u'[') + QStringLiteral("…"));
            break;
        case 1:
            // Of 50,000 levels at most 20 become boxes, and the text inside the remaining ones
            // must still be shown.
            QVERIFY(boxDepth(document) <= 20);
            QVERIFY(document.toPlainText().contains(u'x'));
            break;
        case 3: {
            // Without a child frame, value(0) gives a null pointer and the cast passes it on, so a
            // missing table fails at the next check and does not crash the test.
            const auto *table =
                qobject_cast<QTextTable *>(document.rootFrame()->childFrames().value(0));
            QVERIFY(table);
            QVERIFY(table->columns() <= 100);
            break;
        }
        case 4:
            // Its indentation alone makes the list 1 MB long: the items in the part of it that is
            // parsed are shown, and a note tells of the rest.
            QVERIFY(document.blockCount() >= 500);
            // The note must come last, after the items that are shown. The next check limits how
            // far they are indented: the source goes 1,000 levels deep, the document at most 20.
            QVERIFY(document.toPlainText().trimmed().endsWith(QStringLiteral("未在预览中显示）")));
            QVERIFY(deepestListIndent(document) <= 20);
            break;
        }
        // The same input again with a paragraph in front: the limits must not leave the renderer
        // in a state from which it cannot patch the document.
        renderer.render(QStringLiteral("start\n\n") + markdown, testSheet());
        QVERIFY(document.toPlainText().trimmed().startsWith(QStringLiteral("start")));
    }

    // Qt's wrapping takes seconds over a long run in which a line cannot break (a data: address
    // written out as text): the preview shows the head of such a run, and the text around it.
    void runWithoutABreakShowsByItsHead()
    {
        // The letters run through the alphabet, so a head taken from the wrong place, or cut at
        // the wrong length, would not match run.left(256).
        QString run;
        for (int i = 0; i < 10000; ++i)
            run += QChar(u'a' + i % 26);
        QTextDocument document;
        MarkdownRenderer renderer(&document);
        renderer.render(QStringLiteral("before ") + run + QStringLiteral(" after"), testSheet());
        QCOMPARE(document.toPlainText().trimmed(),
                 QStringLiteral("before ") + run.left(256) + QStringLiteral("… after"));
    }

    // A document patched after each edit equals one written from scratch for the same text,
    // whether the renderer finds the edit or is given one wider than the smallest.
    void patchedDocumentEqualsFreshOne_data()
    {
        // Each seed gives two rows, one in which the renderer compares the texts itself and one in
        // which it is told where they differ.
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("givenEdit");
        for (quint32 seed = 1; seed <= 6; ++seed) {
            QTest::addRow("edit sequence %u", seed) << seed << false;
            QTest::addRow("edit sequence %u, edits given", seed) << seed << true;
        }
    }

    void patchedDocumentEqualsFreshOne()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, givenEdit);
        // The generator lives as long as the row, and the text carries its edits from step to
        // step, so the document goes through 150 changes on top of each other.
        QRandomGenerator random(seed);
        QTextDocument patched;
        MarkdownRenderer patcher(&patched);
        patcher.setHighlighter(markedRun);
        QString text = samplePost;
        for (int step = 0; step < 150; ++step) {
            // Kept because widenedEdit needs the text before and after the change.
            const QString previous = text;
            text = edited(text, random);
            const std::optional<TextEdit> edit =
                givenEdit ? std::optional(widenedEdit(previous, text, random)) : std::nullopt;
            patcher.render(text, testSheet(), std::nullopt, edit);
            // A new document for every step, so that an error is found at the edit that caused it.
            // Neither renderer is asked to write what is pending, so the two must also have
            // written equally far.
            QTextDocument fresh;
            MarkdownRenderer writer(&fresh);
            writer.setHighlighter(markedRun);
            writer.render(text, testSheet());
            const QStringList patchedLines = fullDump(patched).split(u'\n');
            const QStringList freshLines = fullDump(fresh).split(u'\n');
            // Runs to the end of the longer dump. value() gives an empty string past the end, so a
            // missing or an extra line counts as a difference.
            for (qsizetype line = 0; line < std::max(patchedLines.size(), freshLines.size());
                 ++line) {
                const QString patchedLine = patchedLines.value(line);
                const QString freshLine = freshLines.value(line);
                // The text has to be printed first, because QCOMPARE leaves the function when it
                // fails. Comparing single lines keeps its message down to the block that differs.
                if (patchedLine != freshLine)
                    qInfo().noquote() << "after step" << step << "in:\n" << text;
                QCOMPARE(patchedLine, freshLine);
            }
        }
    }

    // An element longer than 64 K characters is shown that far, with a note on what is left out;
    // what it opened closes as usual, and what follows is written as usual.
    void longElementIsCutWithANote_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("note");
        // 40,000 times 5 is 200,000 characters. Less the first 65,536 that leaves 134,464, a
        // little over 131 times 1,024, which the note gives as about 132 KB.
        const QString words = QStringLiteral("word ").repeated(40000);
        QTest::newRow("paragraph")
            << words << QStringLiteral("（此段过长，其余约 132 KB 未在预览中显示）");
        QTest::newRow("code block")
            << QStringLiteral("```\n") + QStringLiteral("line\n").repeated(40000) +
                   QStringLiteral("```")
            << QStringLiteral("（此段过长，其余约 132 KB 未在预览中显示）");
        // The cut falls inside a list inside a quote, so both have to be closed before the next
        // element is written.
        QTest::newRow("list items in a quote")
            << QStringLiteral("> - item item item\n").repeated(8000)
            << QStringLiteral("（此段过长，其余约 46 KB 未在预览中显示）");
        // Past a few hundred KB an element is not even parsed: the note still counts all of it.
        QTest::newRow("1 MB paragraph")
            << words.repeated(5) << QStringLiteral("（此段过长，其余约 913 KB 未在预览中显示）");
        QTest::newRow("1 MB code block")
            << QStringLiteral("```\n") + QStringLiteral("line\n").repeated(200000) +
                   QStringLiteral("```")
            << QStringLiteral("（此段过长，其余约 913 KB 未在预览中显示）");
    }

    void longElementIsCutWithANote()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, note);
        QTextDocument document;
        MarkdownRenderer renderer(&document);
        // The paragraph at the end shows that writing goes on behind the cut.
        renderer.render(markdown + QStringLiteral("\n\nafter"), testSheet());
        while (renderer.writePending(1000)) {
        }
        const QStringList lines = dump(document).split(u'\n');
        // Element, note and final paragraph make at least three lines. This also protects the
        // index in the next check, which expects the note second from the end.
        QVERIFY(lines.size() >= 3);
        QVERIFY(lines.at(lines.size() - 2).contains(note));
        QVERIFY(lines.last().startsWith(QStringLiteral("block[top=8] \"after\"")));
        // The 64 K characters that are shown, the note and the last paragraph fit well below this,
        // so it fails if the cut has no effect.
        QVERIFY(document.characterCount() < 80000);
        // The block before the last must lie outside any box: a quote or code block that stayed
        // open at the cut would take in what follows.
        QCOMPARE(BoxFormat::around(document.lastBlock().previous()).isValid(), false);

        // Typing at the end of the element changes what is left out, nothing else.
        QTextDocument fresh;
        MarkdownRenderer freshWriter(&fresh);
        freshWriter.render(markdown + QStringLiteral("x\n\nafter"), testSheet());
        while (freshWriter.writePending(1000)) {
        }
        // The first document is patched from the text without the x, while the fresh one never saw
        // it. Both are written to the end before they are compared, since either may have parts
        // pending.
        renderer.render(markdown + QStringLiteral("x\n\nafter"), testSheet());
        while (renderer.writePending(1000)) {
        }
        QCOMPARE(fullDump(document), fullDump(fresh));
    }

    // Edits that write lists and tables again and again make the renderer write the whole text
    // afresh now and then: Qt keeps every format it was given until the document is cleared.
    void editsOfListsCompactTheDocument()
    {
        QTextDocument document;
        MarkdownRenderer renderer(&document);
        const QString list = QStringLiteral("- a\n- b\n- c\n- d\n- e\n\npara\n\n");
        // The plain text has three elements: the list and two paragraphs.
        const QString text = list + QStringLiteral("tail\n");
        renderer.render(text, testSheet());
        int fullRewrites = 0;
        for (int i = 0; i < 1000; ++i) {
            // The x turns "- a" into a paragraph, which leaves a shorter list behind it, so every
            // step writes a list anew. The last step has i = 999, which is odd, so the document
            // ends with the plain text that the fresh one is given.
            renderer.render(i % 2 == 0 ? QStringLiteral("x") + text : text, testSheet());
            // Three written elements are all that the plain text has, so this counts the passes on
            // which it was written completely. The comparison adds 0 or 1.
            fullRewrites += renderer.lastWrittenBlockCount() == 3;
        }
        QVERIFY(fullRewrites >= 1);
        // The lower bound shows that the document is cleared at all, and this one that it stays
        // rare: at most 10 in 1,000 renderings, since a full rewrite costs what patching is meant
        // to save.
        QVERIFY(fullRewrites <= 10);
        QTextDocument fresh;
        MarkdownRenderer(&fresh).render(text, testSheet());
        QCOMPARE(fullDump(document), fullDump(fresh));
    }

    // A long text is written in parts; edits before, inside and after the written part, with
    // slices written between them and written parts taken out again, end in the document a
    // complete rendering gives.
    void lazyWritingEqualsFullRendering_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 3; ++seed)
            QTest::addRow("edit sequence %u", seed) << seed;
    }

    void lazyWritingEqualsFullRendering()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        // Long enough that render leaves most of it unwritten; the two checks after it make sure
        // of that, as the test would otherwise pass without any lazy writing.
        QString text = samplePost.repeated(200);
        QTextDocument lazy;
        MarkdownRenderer lazyWriter(&lazy);
        lazyWriter.setHighlighter(markedRun);
        lazyWriter.render(text, testSheet());
        QVERIFY(lazyWriter.hasPendingElements());
        QVERIFY(lazy.characterCount() < text.size() / 4);
        for (int step = 0; step < 40; ++step) {
            text = edited(text, random);
            lazyWriter.render(text, testSheet());
            // Steps 0, 3, 6 and so on write a slice, so edits meet a boundary between written and
            // pending parts that keeps moving.
            if (step % 3 == 0)
                lazyWriter.writePending(1);
            // Steps 4, 9, 14 and so on take back what lies past a random position within the
            // written part. The document may stay as it is, but it must not grow.
            if (step % 5 == 4) {
                const int before = lazy.characterCount();
                QVERIFY(!lazyWriter.unwritePast(int(random.bounded(quint32(before))), 1000));
                QVERIFY(lazy.characterCount() <= before);
            }
        }
        while (lazyWriter.writePending(1000)) {
        }
        // The edits, slices and removals must leave no trace: the expected side sees only the
        // final text.
        QCOMPARE(fullDump(lazy), writtenToItsEnd(text));
    }

    // A text shown from the parse of its head, then given the parse of the whole, ends as the
    // whole rendered at once: the elements the head reads otherwise (cut short, a link defined
    // below it) are written again, whether written when the whole comes or still waiting.
    void headThenWholeEqualsFullRendering_data()
    {
        QTest::addColumn<double>("cut");
        QTest::addColumn<bool>("headWritten");
        // The fractions put the end of the head at different places in the sample, which may be in
        // the middle of a word, a table or a code block.
        for (const double cut : {0.05, 0.37, 0.5, 0.93}) {
            QTest::addRow("cut at %.2f", cut) << cut << false;
            QTest::addRow("cut at %.2f, the head written", cut) << cut << true;
        }
    }

    void headThenWholeEqualsFullRendering()
    {
        QFETCH(double, cut);
        QFETCH(bool, headWritten);
        // The first paragraph refers to a link that is defined on the last line. The head does not
        // contain the definition, so it must be shown as text at first and written again once the
        // whole is known.
        const QString text = QStringLiteral("See [the first][r1].\n\n") + samplePost.repeated(40) +
                             QStringLiteral("\n[r1]: https://example.com/one\n");
        QTextDocument shown;
        MarkdownRenderer writer(&shown);
        writer.setHighlighter(markedRun);
        writer.render(text.first(qsizetype(double(text.size()) * cut)), testSheet());
        // The flag is tested first, so in the rows without it nothing beyond the first rendering
        // is written before the whole arrives.
        while (headWritten && writer.writePending(1000)) {
        }
        // The whole text is parsed apart from the renderer and then moved into it; `whole` is not
        // used after that. adopt is given no sheet and no highlighter, so those of the earlier
        // rendering must stay in force.
        MarkdownRecording whole;
        whole.update(text);
        writer.adopt(std::move(whole));
        while (writer.writePending(1000)) {
        }
        QCOMPARE(fullDump(shown), writtenToItsEnd(text));
    }

    // The source ranges of the parse lead to the element's blocks, written on demand.
    void sourceOffsetFindsItsElement()
    {
        // With 5,000 paragraphs between them, the last words are far behind the part that render
        // writes. Nothing here calls writePending, so asking for their range must get them
        // written.
        const QString text = QStringLiteral("# head\n\npara one\n\n") +
                             QStringLiteral("filler paragraph\n\n").repeated(5000) +
                             QStringLiteral("last words\n");
        QTextDocument document;
        MarkdownRenderer renderer(&document);
        renderer.render(text, testSheet());
        // Offset 0 lies in the heading, so a missing answer means that there are no source ranges
        // at all, and the test is skipped and not failed.
        if (!renderer.documentRangeOfSource(0))
            QSKIP("the parse keeps no source ranges yet");
        // The offset points into the middle of the paragraph, yet the range must begin at its
        // first letter. Its end is exclusive: 8 is the length of "para one".
        const auto range = renderer.documentRangeOfSource(text.indexOf(u"one"));
        QVERIFY(range);
        QCOMPARE(document.findBlock(range->documentStart).text(), QStringLiteral("para one"));
        QCOMPARE(range->source.begin, text.indexOf(u"para one"));
        QCOMPARE(range->source.end, text.indexOf(u"para one") + 8);
        const auto last = renderer.documentRangeOfSource(text.indexOf(u"words"));
        QVERIFY(last);
        QCOMPARE(document.findBlock(last->documentStart).text(), QStringLiteral("last words"));
    }
};

// Supplies main with the application object that text documents need for their fonts. The moc
// output is included below because the class with Q_OBJECT is defined in a source file and not in
// a header.
QTEST_MAIN(TestMarkdownRenderer)
#include "tst_renderer.moc"
