/*
 * Checks how an EditorStyler shows Markdown in the field of an EditorPane: which fonts and colours
 * reach which characters, and when. A test puts text into the TextHolder or types it into the
 * field, then reads the result back from the formats in the blocks' layouts, where styles stand
 * apart from the document's text and its undo steps. Short texts are asked about at once. Long
 * ones leave waiting lines, so what lies further down is asked about after hasWaitingLines() turns
 * false, or after styleWaiting() has been driven by hand.
 */
#include "editor/editor_pane.h"
#include "editor/editor_style_colors.h"
#include "editor/editor_styler.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

QList<EditorAction> everyAction()
{
    return QList<EditorAction>(std::begin(allEditorActions), std::end(allEditorActions));
}

// What the field shows at one place, as its lines' layouts lay it.
enum class Look {
    plain,
    headingMark,
    heading1,
    heading2,
    marks,
    bold,
    italic,
    struck,
    monospace,
    codeKeyword,
    quote,
    link,
    listMarker,
    frontMatterKey,
};

// The editor as the workspace sets it up, shown.
struct Editor {
    // Declared before the pane, which takes its address: members go in reverse order, so the pane
    // is destroyed while the holder still stands.
    TextHolder holder;
    EditorPane pane{QString(), Qt::LeftToRight, everyAction(), &holder};

    Editor()
    {
        // A fixed size bounds how many lines are in view, which the tests of long texts and of the
        // caret depend on.
        pane.resize(700, 500);
        pane.show();
    }

    [[nodiscard]] TextField *field() const { return pane.textField(); }
    [[nodiscard]] EditorStyler *styler() const { return pane.styler(); }
    [[nodiscard]] EditorStyleColors colors() const
    {
        return EditorStyleColors::fromPalette(field()->palette());
    }

    // The format the field's layouts give the character at the text offset `offset`.
    [[nodiscard]] QTextCharFormat formatAt(qsizetype offset) const
    {
        // Text offsets and document positions are separate counts, so the offset is translated
        // before the block is looked up.
        const int position = field()->documentPosition(offset);
        const QTextBlock block = field()->document()->findBlock(position);
        QTextCharFormat format;
        // Several ranges can cover one character, for instance one for weight and one for colour.
        // They are merged in order, so a later range wins where both set the same property.
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            const int at = position - block.position();
            // Ranges count from the start of their block and leave out their end: one with start 2
            // and length 3 covers 2, 3 and 4.
            if (range.start <= at && at < range.start + range.length)
                format.merge(range.format);
        }
        // Where no range covers the character this is still an empty format, which is what
        // Look::plain asks for.
        return format;
    }

    [[nodiscard]] bool shows(qsizetype offset, Look look) const
    {
        const QTextCharFormat format = formatAt(offset);
        const EditorStyleColors palette = colors();
        // The pixel size is -1 for a font set in points, so the heading checks need a field font
        // that was set in pixels.
        const qreal body = field()->font().pixelSize();
        // A format without a size gives 0 here, which matches neither heading level.
        const auto size = format.property(QTextFormat::FontPixelSize).toReal();
        const QColor color = format.foreground().color();
        // The whole family list must equal that of the system's fixed font, not just its first
        // name.
        const bool isMonospace = format.fontFamilies().toStringList() ==
                                 QFontDatabase::systemFont(QFontDatabase::FixedFont).families();
        switch (look) {
        case Look::plain:
            // Stricter than looking like body text: a format that sets any property at all fails,
            // even one that sets the body's own colour.
            return format.properties().isEmpty();
        case Look::headingMark:
            return format.fontWeight() == QFont::Bold && color == palette.marks;
        case Look::heading1:
            // Heading sizes follow the body size and are rounded to whole pixels: a body of 16
            // gives 24 here and, from 20.8, 21 for the second level.
            return format.fontWeight() == QFont::Bold && qFuzzyCompare(size, qRound(body * 1.5));
        case Look::heading2:
            return format.fontWeight() == QFont::Bold && qFuzzyCompare(size, qRound(body * 1.3));
        case Look::marks:
            // A format without a foreground still answers black, so the property is asked for too.
            // Otherwise unstyled text would pass wherever the marks' colour is black.
            return format.hasProperty(QTextFormat::ForegroundBrush) && color == palette.marks;
        case Look::bold:
            // Bold and italic each shut the other out, so text that is both matches neither look.
            return format.fontWeight() == QFont::Bold && !format.fontItalic();
        case Look::italic:
            return format.fontItalic() && format.fontWeight() != QFont::Bold;
        case Look::struck:
            return format.fontStrikeOut();
        case Look::monospace:
            // Leaving out italics is what catches a star inside code being taken for emphasis.
            return isMonospace && !format.fontItalic();
        case Look::codeKeyword:
            return isMonospace && color == *palette.code.keywordStyle.color;
        // Both looks are told by the secondary colour alone, so a row naming one of them would
        // pass with the other.
        case Look::quote:
        case Look::frontMatterKey:
            return color == palette.secondary;
        case Look::link:
            return color == palette.link;
        case Look::listMarker:
            return color == palette.primary;
        }
        // Each look returns from its own case. With no default, a compiler that warns about
        // unhandled enum values points here when a look is added.
        return false;
    }
};

} // namespace

// Lets a Look travel through the test table as a QVariant. The macro specialises a Qt template, so
// it stands outside the unnamed namespace and after the enum.
Q_DECLARE_METATYPE(Look)

class TestEditorStyler : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the others, so the theme is in place before the first
    // Editor reads its font and palette.
    void initTestCase() { Theme::apply(*qobject_cast<QApplication *>(qApp)); }
    void showsTheReading_data();
    void showsTheReading();
    void aFenceOpenedThenClosedRestylesWhatItReached();
    void stylingLeavesTheTextAndItsUndoAlone();
    void aLongTextIsStyledWhereItShowsFirst();
    void textAddedAtTheEndIsStyledOnce();
    void theCaretStaysInViewWhenStylesMakeLinesTaller_data();
    void theCaretStaysInViewWhenStylesMakeLinesTaller();
    void turnedOffTheFieldIsPlain();
    void typingInAnElementTooLongToReadIsReadWhenKeysPause();
    void anotherLooksColoursRestyleTheText();
};

void TestEditorStyler::showsTheReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("at"); // the first occurrence of this marks the offset
    QTest::addColumn<Look>("look");

    QTest::newRow("heading text") << "# Title\n\nbody"
                                  << "Title" << Look::heading1;
    QTest::newRow("heading mark") << "# Title\n\nbody"
                                  << "#" << Look::headingMark;
    QTest::newRow("second level") << "text\n\n## Sub\n"
                                  << "Sub" << Look::heading2;
    QTest::newRow("underlined heading") << "Title\n=====\n"
                                        << "Title" << Look::heading1;
    QTest::newRow("body after a heading") << "# Title\n\nbody"
                                          << "body" << Look::plain;
    QTest::newRow("strong") << "a **b** c"
                            << "b" << Look::bold;
    // The first `**` is the opening mark, at offset 2. The closing one is not looked at.
    QTest::newRow("strong marks") << "a **b** c"
                                  << "**" << Look::marks;
    QTest::newRow("emphasis") << "a *b* c"
                              << "b" << Look::italic;
    QTest::newRow("strikethrough") << "a ~~b~~ c"
                                   << "b" << Look::struck;
    QTest::newRow("single tilde strikes nothing") << "a ~b~ c"
                                                  << "b" << Look::plain;
    QTest::newRow("star inside inline code") << "`a *b* c`"
                                             << "b" << Look::monospace;
    QTest::newRow("strong inside a code block") << "```\n**b**\n```\n"
                                                << "b" << Look::monospace;
    QTest::newRow("code coloured like the preview's") << "```cpp\nint x = 1;\n```\n"
                                                      << "int" << Look::codeKeyword;
    // An indented block names no language, yet its `int` is expected in the keyword colour.
    QTest::newRow("indented code") << "para\n\n    int x;\n"
                                   << "int" << Look::codeKeyword;
    QTest::newRow("quote") << "> quoted words\n"
                           << "quoted" << Look::quote;
    QTest::newRow("quote mark") << "> quoted words\n"
                                << ">" << Look::marks;
    QTest::newRow("link text") << "see [the site](https://x.org) now"
                               << "the" << Look::link;
    QTest::newRow("link address") << "see [the site](https://x.org) now"
                                  << "https" << Look::marks;
    QTest::newRow("list marker") << "- item\n- other\n"
                                 << "-" << Look::listMarker;
    QTest::newRow("task box") << "- [x] done\n"
                              << "[x]" << Look::listMarker;
    QTest::newRow("table cell") << "| a | b |\n|---|---|\n| 1 | 2 |\n"
                                << "1" << Look::monospace;
    QTest::newRow("front matter key") << "---\ntitle: x\n---\n# H\n"
                                      << "title" << Look::frontMatterKey;
    QTest::newRow("heading after front matter") << "---\ntitle: x\n---\n# H\n"
                                                << "H" << Look::heading1;
    // Without front matter, a line of text over `---` would read as an underlined second level
    // heading.
    QTest::newRow("front matter is no heading") << "---\ntitle: x\n---\n"
                                                << "title" << Look::frontMatterKey;
}

void TestEditorStyler::showsTheReading()
{
    QFETCH(QString, text);
    QFETCH(QString, at);
    QFETCH(Look, look);
    Editor editor;
    editor.holder.setText(text);
    // Asked right after setText(), with no turn of the event loop between, so a short text has to
    // be styled by the time setText() returns.
    QVERIFY2(editor.shows(text.indexOf(at), look),
             qPrintable(QStringLiteral("%1 at %2").arg(text).arg(text.indexOf(at))));
}

// Typing a fence above text restyles that text as code down to where the reading agrees again;
// taking it away makes it text again.
void TestEditorStyler::aFenceOpenedThenClosedRestylesWhatItReached()
{
    Editor editor;
    // Here `c` stands at offset 13 and `End` at 24. The caret starts at 0, so the fence is typed
    // above everything.
    const QString text = QStringLiteral("a *b*\n\nmore *c* here\n\n# End\n");
    editor.holder.setText(text, TextSelection::collapsed(0));
    const qsizetype c = text.indexOf(u'c');
    QVERIFY(editor.shows(c, Look::italic));

    editor.field()->setFocus();
    QTest::keyClicks(editor.field(), QStringLiteral("```"));
    QTest::keyClick(editor.field(), Qt::Key_Return);
    // The text is compared whole, so a closing fence or indent added by the editor would show up
    // here.
    QCOMPARE(editor.holder.text(), QStringLiteral("```\n") + text);
    // Three backticks and a line break move the old text on by 4, so `c` is now at 17. A fence
    // that is never closed runs to the end of the text, which makes the heading code as well.
    QVERIFY(editor.shows(c + 4, Look::monospace));
    QVERIFY(editor.shows(text.indexOf(QStringLiteral("End")) + 4, Look::monospace));

    // The caret stands at 4 after the typing, so four presses take away just what was typed.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(editor.field(), Qt::Key_Backspace);
    QCOMPARE(editor.holder.text(), text);
    QVERIFY(editor.shows(c, Look::italic));
    QVERIFY(editor.shows(text.indexOf(QStringLiteral("End")), Look::heading1));
}

void TestEditorStyler::stylingLeavesTheTextAndItsUndoAlone()
{
    Editor editor;
    // Chinese letters and an emoji that takes two UTF-16 units would expose styling that counts
    // characters or bytes instead of QString positions.
    const QString text = QStringLiteral(
        "---\ntitle: 标题\n---\n# 标题 \U0001F600\n\n```cpp\nint x;\n```\n| a |\n|---|\n");
    editor.holder.setText(text, TextSelection::collapsed(text.size()));
    const int undoSteps = editor.field()->document()->availableUndoSteps();
    editor.field()->setFocus();
    // The five keys are to merge into a single undo step. Styling that touched the document
    // between them would break the run or add steps of its own.
    QTest::keyClicks(editor.field(), QStringLiteral("**b**"));
    const QString typed = text + QStringLiteral("**b**");
    QCOMPARE(editor.holder.text(), typed);
    QCOMPARE(editor.field()->toPlainText(), typed);
    QCOMPARE(editor.field()->document()->availableUndoSteps(), undoSteps + 1);
    // Off and on again takes the styles away and lays them anew, which must leave no trace in the
    // text or the undo steps.
    editor.styler()->setEnabled(false);
    editor.styler()->setEnabled(true);
    QCOMPARE(editor.holder.text(), typed);
    QCOMPARE(editor.field()->document()->availableUndoSteps(), undoSteps + 1);
}

void TestEditorStyler::aLongTextIsStyledWhereItShowsFirst()
{
    Editor editor;
    QString text;
    for (int i = 0; text.size() < 1024 * 1024; ++i)
        text +=
            QStringLiteral("## Part %1\n\nSome **strong** words and `code` in a line.\n\n").arg(i);
    // With the caret at 0 the top of the text is in view, so those are the lines that must not
    // wait.
    editor.holder.setText(text, TextSelection::collapsed(0));
    QVERIFY(editor.styler()->hasWaitingLines());
    // Offset 3 is the P of `## Part 0`, in the first line.
    QVERIFY(editor.shows(3, Look::heading2));
    const qsizetype last = text.lastIndexOf(QStringLiteral("strong"));
    // Both conditions are needed: the text goes into the field over several turns, so having no
    // waiting lines does not yet mean that the whole text is there.
    QTRY_VERIFY_WITH_TIMEOUT(
        editor.field()->shownText() == text && !editor.styler()->hasWaitingLines(), 60000);
    QVERIFY(editor.shows(last, Look::bold));
}

namespace {

// A part of a long text, longer than is styled at once.
QString textPart(int number)
{
    QString part;
    for (int i = 0; part.size() < 20 * 1024; ++i)
        part += QStringLiteral("## Part %1.%2\n\nSome **strong** words.\n\n").arg(number).arg(i);
    return part;
}

// How many idle turns of the least work the styler takes to style what waits.
int turnsToStyle(EditorStyler *styler)
{
    // The cap ends the loop when a turn makes no progress. The count is then 100000, which fails
    // the caller's comparison unless the text set at once needed about as many.
    int turns = 0;
    for (; styler->hasWaitingLines() && turns < 100000; ++turns)
        styler->styleWaiting(0);
    return turns;
}

} // namespace

// A text that grows at its end, part after part (as a long text goes into the field), leaves each
// part to be styled once, not again with every part after it.
void TestEditorStyler::textAddedAtTheEndIsStyledOnce()
{
    // Thirty parts set the two outcomes far apart: styling each part once is 30 parts of work,
    // while restyling the earlier ones with each new part would be 1 + 2 + ... + 30 = 465.
    constexpr int parts = 30;
    QString whole;
    for (int i = 0; i < parts; ++i)
        whole += textPart(i);
    Editor atOnce;
    // Both editors start from the same one-letter text, so their counts differ only by how the
    // rest arrives.
    atOnce.holder.setText(QStringLiteral("x"));
    atOnce.holder.setText(whole);
    // The yardstick: the turns needed when the same text comes in one piece.
    const int turnsAtOnce = turnsToStyle(atOnce.styler());

    Editor partByPart;
    partByPart.holder.setText(QStringLiteral("x"));
    QString grown;
    for (int i = 0; i < parts; ++i)
        partByPart.holder.setText(grown += textPart(i));
    QCOMPARE(partByPart.field()->shownText(), whole);
    // Half as many turns again are allowed, since the seams between parts may cost some. With 100
    // turns at once, up to 150 pass.
    QVERIFY2(turnsToStyle(partByPart.styler()) <= turnsAtOnce * 3 / 2,
             qPrintable(QString::number(turnsAtOnce)));
}

void TestEditorStyler::theCaretStaysInViewWhenStylesMakeLinesTaller_data()
{
    QTest::addColumn<bool>("longText");
    // The jump takes in the rest of a text still going in; its lines wait for idle turns to be
    // styled, so the jump finds them plain.
    QTest::newRow("a jump to the end of a long text going in") << true;
    // Styling turned on again restyles the lines in view at once.
    QTest::newRow("styling turned on") << false;
}

// Headings grow when they are styled: the lines above the caret grow with them, and a caret the
// user was looking at must not be pushed below the field's edge.
void TestEditorStyler::theCaretStaysInViewWhenStylesMakeLinesTaller()
{
    QFETCH(bool, longText);
    Editor editor;
    QString text;
    // The short text is styled in one go, while the long one is still going in when the key is
    // pressed.
    for (int i = 0; text.size() < (longText ? 512 * 1024 : 4 * 1024); ++i)
        text += QStringLiteral("# Heading %1\n").arg(i);
    // The last line has no capital H, so lastIndexOf(u'H') finds the heading just above the caret.
    text += QStringLiteral("The end.");
    editor.holder.setText(text, TextSelection::collapsed(0));
    TextField *field = editor.field();
    if (!longText)
        editor.styler()->setEnabled(false);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    // The caret has to be in view before the lines grow, or the check at the end would say nothing
    // about the growing.
    QVERIFY(field->viewport()->rect().contains(field->cursorRect()));
    if (longText)
        QVERIFY(!editor.shows(text.lastIndexOf(u'H'), Look::heading1));
    else
        editor.styler()->setEnabled(true);
    QTRY_VERIFY(!editor.styler()->hasWaitingLines());
    // Shows that the headings did grow. If they had stayed plain, the caret would be in view for
    // no reason of the styler's.
    QVERIFY(editor.shows(text.lastIndexOf(u'H'), Look::heading1));
    QVERIFY2(field->viewport()->rect().contains(field->cursorRect()),
             qPrintable(QStringLiteral("%1 below %2")
                            .arg(field->cursorRect().bottom())
                            .arg(field->viewport()->height())));
}

void TestEditorStyler::turnedOffTheFieldIsPlain()
{
    Editor editor;
    const QString text = QStringLiteral("# Title\n\na **b** c\n");
    editor.holder.setText(text);
    QVERIFY(editor.shows(2, Look::heading1));
    editor.styler()->setEnabled(false);
    // Goes over marks and line breaks too, so no leftover range can hide between the words.
    for (qsizetype i = 0; i < text.size(); ++i)
        QVERIFY(editor.shows(i, Look::plain));
    // Keys typed while styling is off must not bring any styles back.
    QTest::keyClicks(editor.field(), QStringLiteral("# more"));
    QVERIFY(editor.shows(0, Look::plain));
    editor.styler()->setEnabled(true);
    // The offset is looked up in the holder's text because the typing moved it. `# more` holds no
    // b, so the first one is still the bold one.
    QVERIFY(editor.shows(editor.holder.text().indexOf(u'b'), Look::bold));
}

// A code block too long to read on each key shows as its band; keys typed into it are read
// again once they pause, and a fence closed then ends the band where it closes.
void TestEditorStyler::typingInAnElementTooLongToReadIsReadWhenKeysPause()
{
    Editor editor;
    // 8000 lines of 11 characters make a block of 88,000. Its fence is not closed, so `# after`
    // belongs to the code at first.
    const QString text = QStringLiteral("```\n") + QStringLiteral("int x = 1;\n").repeated(8000) +
                         QStringLiteral("\n# after\n");
    // Offset 4 is the start of the first code line, right after the opening fence.
    editor.holder.setText(text, TextSelection::collapsed(4));
    QTRY_VERIFY(!editor.styler()->hasWaitingLines());
    const qsizetype after = text.indexOf(QStringLiteral("after"));
    QVERIFY(editor.shows(after, Look::monospace));
    editor.field()->setFocus();
    QTest::keyClicks(editor.field(), QStringLiteral("```"));
    // Asked with no turn of the event loop after the keys: the reading is put off, not done within
    // the key press.
    QVERIFY(editor.styler()->hasWaitingLines());
    // A closing fence may have nothing but blanks after it. Until this break parts the backticks
    // from `int x = 1;`, the block stays open.
    QTest::keyClick(editor.field(), Qt::Key_Return);
    QTRY_VERIFY(!editor.styler()->hasWaitingLines());
    // The reading must have caught up with the keys, not just have run out of lines to style.
    QCOMPARE(editor.styler()->reading().text(), editor.field()->shownText());
    QVERIFY(editor.shows(after + 4, Look::heading1));
}

void TestEditorStyler::anotherLooksColoursRestyleTheText()
{
    Editor editor;
    editor.holder.setText(QStringLiteral("a **b** c\n\n> quote\n"));
    EditorStyleColors dark = editor.colors();
    dark.marks = QColor(Qt::red);
    dark.secondary = QColor(Qt::green);
    editor.styler()->setColors(dark);
    // Offset 2 is the first star, shown in the marks' colour. Offset 13 is the q of `quote`, shown
    // in the secondary colour.
    QCOMPARE(editor.formatAt(2).foreground().color(), QColor(Qt::red));
    QCOMPARE(editor.formatAt(13).foreground().color(), QColor(Qt::green));
}

// Widgets need a QApplication, which this macro makes. The moc file is included below because the
// class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestEditorStyler)
#include "tst_editor_styler.moc"
