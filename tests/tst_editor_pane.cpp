/*
 * Qt Test cases that drive a markdown editor pane through real key and mouse events and compare
 * three views of the result: the text holder, the text field, and what listeners of the holder
 * heard. Each test builds its own Editor fixture, so no text or selection carries over from one
 * test to the next. Input goes in through the field or straight into the holder, a toolbar button
 * is then tapped, and the text and caret are read back. Positions are offsets into the text, and a
 * collapsed selection stands for a bare caret.
 */
#include "editor/editor_pane.h"
#include "editor/heading_chooser.h"
#include "editor/outline_popup.h"
#include "test_fixtures.h"
#include "ui/page_stack.h"
#include "ui/scroll_row.h"
#include "ui/text_field.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Lets EditorAction travel inside a QVariant, both as a test data column and as the signal
// argument that QSignalSpy records and value<EditorAction>() reads back.
Q_DECLARE_METATYPE(EditorAction)

namespace {

// Keeps the order of allEditorActions, which toolbarHoldsEveryActionInOrder relies on when it
// compares the toolbar with that same array.
QList<EditorAction> everyAction()
{
    return QList<EditorAction>(std::begin(allEditorActions), std::end(allEditorActions));
}

// The editor as the workspace sets it up: a holder whose first listener stands for the
// workspace, the editor inside a page stack, and a record of what reaches the workspace and a
// listener connected after the editor.
struct Editor {
    // Declared first, so it is built before the pane that receives its address and destroyed after
    // the page stack.
    TextHolder holder;
    QStringList workspaceHeard; // text|base|extent for every notification
    QStringList reported;       // the text a listener after the editor's heard of
    QStringList order;          // who heard of each change, in order
    // Connected by a member initializer, so it runs before the constructor's initializer list
    // creates the pane. Qt calls directly connected slots in the order of connection, so this
    // listener hears a change before any connected later. It must stay below the lists it writes
    // to and above input.
    QMetaObject::Connection workspaceListener =
        QObject::connect(&holder, &TextHolder::changed, [this] {
            order << QStringLiteral("workspace");
            workspaceHeard << QStringLiteral("%1|%2|%3")
                                  .arg(holder.text())
                                  .arg(holder.selection().baseOffset)
                                  .arg(holder.selection().extentOffset);
        });
    EditorPane *input;
    // Must follow input, because members are initialized in declaration order and the stack is
    // built from that pointer.
    PageStack stack;

    Editor()
        : input(new EditorPane(QString(), Qt::LeftToRight, everyAction(), &holder)), stack(input)
    {
        // Connected in the constructor body, when the pane already exists, so this listener comes
        // after any connection the pane made while it was being built.
        QObject::connect(&holder, &TextHolder::changed, [this] {
            order << QStringLiteral("editor");
            reported << holder.text();
        });
        stack.resize(700, 500);
        stack.show();
    }

    // Sends one key event per character, so a single call can cause many notifications. Tests that
    // count notifications clear the lists afterwards.
    void type(const QString &text) { QTest::keyClicks(input->textField(), text); }
    // Takes offsets in the text as the field shows it, where a line break counts as one character.
    // The first setPosition moves the anchor too and the second leaves it at base, so a base
    // greater than extent makes a backward selection.
    void select(int base, int extent)
    {
        QTextCursor cursor = input->textField()->textCursor();
        cursor.setPosition(base);
        cursor.setPosition(extent, QTextCursor::KeepAnchor);
        input->textField()->setTextCursor(cursor);
    }
    // Finds a button by its object name and clicks it as a user would, which is why it must be
    // visible. A failed QVERIFY2 returns from this helper only: the failure is recorded, but the
    // calling test runs on to its next check.
    void tap(const QString &key)
    {
        auto *entry = input->findChild<QToolButton *>(key);
        QVERIFY2(entry, qPrintable(key));
        QVERIFY2(entry->isVisible(), qPrintable(key + " is not visible"));
        QTest::mouseClick(entry, Qt::LeftButton);
    }
    [[nodiscard]] int cursor() const { return holder.selection().extentOffset; }
};

} // namespace

class TestEditorPane : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the call takes effect before any Editor is
    // built.
    void initTestCase() { useTemporarySettings(); }
    void toolbarHoldsEveryActionInOrder();
    void toolbarScrollsSideways();
    void fieldLooksAsDesigned();
    void boldBeforeTheFieldWasEverClicked();
    void formattingSelectionOrCursor_data();
    void formattingSelectionOrCursor();
    void bareCursorNotifiesTwiceWithIntermediateValue();
    void headingChooserStaysOpen();
    void cleanEmptiesTheText();
    void arrowKeysReportTheUnchangedText();
    void staleSelectionIsRefusedAndReported();
    void toolbarActionIsOneUndoStep();
    void commandsAreAskedOfTheApp_data();
    void commandsAreAskedOfTheApp();
    void restoredBreaksGiveNoExtraLineOnFormatting_data();
    void restoredBreaksGiveNoExtraLineOnFormatting();
    void undoLeavesTheCaretAtTheChange_data();
    void undoLeavesTheCaretAtTheChange();
    void formattingWorksInLineFeeds_data();
    void formattingWorksInLineFeeds();
    void theOutlineOfALongTextGoingInHasEveryHeading();
};

void TestEditorPane::toolbarHoldsEveryActionInOrder()
{
    Editor editor;
    auto *row = editor.input->findChild<ScrollRow *>(QStringLiteral("toolbar"));
    QVERIFY(row);
    QCOMPARE(row->height(), 44);
    QStringList keys;
    // children() also holds objects that are not widgets, such as a layout, and the cast drops
    // them. Any helper widget placed directly in the row would show up here as an extra key and
    // fail the comparison.
    for (QObject *child : row->widget()->children()) {
        if (auto *entry = qobject_cast<QWidget *>(child))
            keys << entry->objectName();
    }
    QStringList expected;
    for (EditorAction type : allEditorActions)
        expected << EditorActions::key(type);
    QCOMPARE(keys, expected);
    auto *bold = editor.input->findChild<QToolButton *>(QStringLiteral("bold_button"));
    QCOMPARE(bold->size(), QSize(44, 44));
    QCOMPARE(bold->iconSize(), QSize(24, 24));
    auto *chooser = editor.input->findChild<HeadingChooser *>(QStringLiteral("H#_button"));
    QVERIFY(chooser && !chooser->isExpanded());
}

void TestEditorPane::toolbarScrollsSideways()
{
    Editor editor;
    editor.stack.resize(300, 400);
    auto *row = editor.input->findChild<ScrollRow *>(QStringLiteral("toolbar"));
    QVERIFY(row->widget()->width() > row->viewport()->width());
    // A vertical wheel step, with nothing in the horizontal delta, has to move the row sideways.
    // It goes to the viewport, where a scroll area takes its wheel events, and sendEvent returns
    // only after handling, so the new position can be read at once.
    QWheelEvent wheel(QPointF(10, 10), row->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(row->viewport(), &wheel);
    QVERIFY(row->widget()->x() < 0);
    QCOMPARE(row->height(), 44);
}

void TestEditorPane::fieldLooksAsDesigned()
{
    Editor editor;
    TextField *field = editor.input->textField();
    QCOMPARE(field->placeholderText(), QStringLiteral("请输入..."));
    // fromRgba keeps the alpha byte, here 0x7F or about half opaque; fromRgb would ignore it and
    // give a solid colour.
    QCOMPARE(field->palette().color(QPalette::PlaceholderText), QColor::fromRgba(0x7F3F3D56));
    QCOMPARE(field->frameShape(), QFrame::NoFrame);
    // The viewport's position inside the field is the margin around the text: 10 pixels on the
    // left and 15 above.
    QCOMPARE(field->viewport()->geometry().left(), 10);
    QCOMPARE(field->viewport()->geometry().top(), 15);
}

// With no click or key press before it, the action works at offset 0: four asterisks go in front
// of "Hello" and the caret lands between the pairs, at 2.
void TestEditorPane::boldBeforeTheFieldWasEverClicked()
{
    Editor editor;
    editor.holder.setText(QStringLiteral("Hello"));
    editor.tap(QStringLiteral("bold_button"));
    QCOMPARE(editor.holder.text(), QStringLiteral("****Hello"));
    QCOMPARE(editor.holder.selection(), TextSelection::collapsed(2));
    QCOMPARE(editor.input->textField()->toPlainText(), QStringLiteral("****Hello"));
}

// A selection is wrapped and the caret goes behind the whole piece: "Hello " is 6 long, and 2 + 5
// + 2 more give 15. With a bare caret the empty marks go in and the caret stops where the content
// belongs, so bold gives 6 + 2 = 8 and a link gives 7, just inside the square brackets. Selection
// direction makes no difference.
void TestEditorPane::formattingSelectionOrCursor_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("extent");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<int>("cursor");

    QTest::newRow("bold, selection left to right")
        << "bold_button" << 6 << 11 << "Hello **world**" << 15;
    QTest::newRow("bold, selection right to left")
        << "bold_button" << 11 << 6 << "Hello **world**" << 15;
    QTest::newRow("bold, bare cursor") << "bold_button" << 6 << 6 << "Hello ****world" << 8;
    QTest::newRow("italic, bare cursor") << "italic_button" << 6 << 6 << "Hello __world" << 7;
    QTest::newRow("strikethrough, bare cursor")
        << "strikethrough_button" << 6 << 6 << "Hello ~~~~world" << 8;
    QTest::newRow("link, selection") << "link_button" << 6 << 11 << "Hello [world](world)" << 20;
    QTest::newRow("link, bare cursor") << "link_button" << 6 << 6 << "Hello []()world" << 7;
    QTest::newRow("image, bare cursor") << "image_button" << 6 << 6 << "Hello ![]()world" << 8;
    QTest::newRow("code, bare cursor") << "code_button" << 6 << 6 << "Hello ``````world" << 9;
    QTest::newRow("code, selection right to left")
        << "code_button" << 11 << 6 << "Hello ```world```" << 17;
    QTest::newRow("list, bare cursor") << "list_button" << 6 << 6 << "Hello * world" << 8;
    QTest::newRow("quote, selection") << "quote_button" << 6 << 11 << "Hello > world" << 13;
    // A blank line between "Hello " and the rule keeps "Hello" from becoming a heading.
    QTest::newRow("separator, selection")
        << "separator_button" << 6 << 11 << "Hello \n\n------\nworld" << 20;
    QTest::newRow("separator, bare cursor")
        << "separator_button" << 6 << 6 << "Hello \n\n------\nworld" << 15;
}

// Holder, field and the late listener must all agree after the tap; checking just one would miss a
// change that never reached the others.
void TestEditorPane::formattingSelectionOrCursor()
{
    QFETCH(QString, key);
    QFETCH(int, base);
    QFETCH(int, extent);
    QFETCH(QString, newText);
    QFETCH(int, cursor);

    Editor editor;
    editor.type(QStringLiteral("Hello world"));
    editor.select(base, extent);
    editor.tap(key);
    QCOMPARE(editor.holder.text(), newText);
    QCOMPARE(editor.holder.selection(), TextSelection::collapsed(cursor));
    QCOMPARE(editor.input->textField()->toPlainText(), newText);
    QCOMPARE(editor.input->textField()->textCursor().position(), cursor);
    QCOMPARE(editor.reported.last(), newText);
}

void TestEditorPane::bareCursorNotifiesTwiceWithIntermediateValue()
{
    Editor editor;
    editor.type(QStringLiteral("Hello world"));
    editor.select(6, 6);
    // Typing has already filled the three lists, so they are emptied to leave only what the tap
    // causes.
    editor.workspaceHeard.clear();
    editor.reported.clear();
    editor.order.clear();
    editor.tap(QStringLiteral("bold_button"));
    QCOMPARE(editor.order, QStringList({"workspace", "editor", "workspace", "editor"}));
    // First the text with the cursor after the whole piece, then the cursor stepping back.
    QCOMPARE(editor.workspaceHeard, QStringList({"Hello ****world|10|10", "Hello ****world|8|8"}));
    QCOMPARE(editor.reported, QStringList({"Hello ****world", "Hello ****world"}));
}

void TestEditorPane::headingChooserStaysOpen()
{
    Editor editor;
    editor.type(QStringLiteral("ab"));
    editor.select(1, 1);
    auto *chooser = editor.input->findChild<HeadingChooser *>(QStringLiteral("H#_button"));
    // Picks the first QToolButton directly under the chooser, whatever its name, so the button
    // that opens the chooser has to stay a direct child.
    QTest::mouseClick(chooser->findChild<QToolButton *>(QString(), Qt::FindDirectChildrenOnly),
                      Qt::LeftButton);
    QVERIFY(chooser->isExpanded());
    for (int level = 1; level <= 6; ++level) {
        auto *entry = chooser->findChild<QToolButton *>(QStringLiteral("H%1_button").arg(level));
        QVERIFY(entry && entry->isVisible());
        // Sizes fall by one pixel per level, from 17 for H1 to 12 for H6.
        QCOMPARE(entry->font().pixelSize(), 18 - level);
        QCOMPARE(entry->font().weight(), QFont::Bold);
    }
    editor.tap(QStringLiteral("H3_button"));
    QCOMPARE(editor.holder.text(), QStringLiteral("a### b"));
    // "### " adds four characters at offset 1, so the caret ends at 5. The next heading goes in
    // there, and its two characters bring the caret to 7.
    QCOMPARE(editor.cursor(), 5);
    QVERIFY(chooser->isExpanded());
    editor.tap(QStringLiteral("H1_button"));
    QCOMPARE(editor.holder.text(), QStringLiteral("a### # b"));
    QCOMPARE(editor.cursor(), 7);
    editor.tap(QStringLiteral("H_close_button"));
    QVERIFY(!chooser->isExpanded());
}

void TestEditorPane::cleanEmptiesTheText()
{
    Editor editor;
    editor.type(QStringLiteral("some text"));
    editor.tap(QStringLiteral("clean_button"));
    QCOMPARE(editor.holder.text(), QString());
    QCOMPARE(editor.holder.selection(), TextSelection::collapsed(0));
    QCOMPARE(editor.reported.last(), QString());
    // The selection the editor remembers has to be reset along with the text; otherwise it would
    // lie beyond the empty text and the next action would be refused.
    QCOMPARE(editor.input->lastSelection(), TextSelection::collapsed(0));
}

void TestEditorPane::arrowKeysReportTheUnchangedText()
{
    Editor editor;
    editor.type(QStringLiteral("abc"));
    editor.reported.clear();
    QTest::keyClick(editor.input->textField(), Qt::Key_Left);
    QTest::keyClick(editor.input->textField(), Qt::Key_Left);
    // Each caret move sends its own notification although the text is the same, and the caret goes
    // from 3 to 1.
    QCOMPARE(editor.reported, QStringList({"abc", "abc"}));
    QCOMPARE(editor.input->lastSelection(), TextSelection::collapsed(1));
}

void TestEditorPane::staleSelectionIsRefusedAndReported()
{
    // A draft restored after typing replaces the text without a valid selection, so the
    // remembered selection can lie beyond the new text.
    Editor editor;
    // Leaves the remembered caret at 18, while the text that replaces this one is only 5 long.
    editor.type(QStringLiteral("a much longer text"));
    editor.holder.setText(QStringLiteral("short"));
    editor.reported.clear();
    // Created right before the tap, so the single line counted below comes from the refused action
    // and not from the setup.
    StderrCapture stderrCapture;
    editor.tap(QStringLiteral("bold_button"));
    const QString errors = stderrCapture.text();
    QCOMPARE(editor.holder.text(), QStringLiteral("short"));
    // A refusal changes nothing and notifies nobody; its only trace is one line on stderr.
    QVERIFY(editor.reported.isEmpty());
    QCOMPARE(errors.count(QLatin1Char('\n')), 1);
    QVERIFY(errors.contains(QStringLiteral("outside")));
}

// A link on a selection adds text on both sides of the word, yet one undo must take all of it away
// and one redo must bring it back.
void TestEditorPane::toolbarActionIsOneUndoStep()
{
    Editor editor;
    editor.type(QStringLiteral("Hello world"));
    editor.select(6, 11);
    editor.tap(QStringLiteral("link_button"));
    QCOMPARE(editor.holder.text(), QStringLiteral("Hello [world](world)"));
    QTest::keyClick(editor.input->textField(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.holder.text(), QStringLiteral("Hello world"));
    QTest::keyClick(editor.input->textField(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor.holder.text(), QStringLiteral("Hello [world](world)"));
}

// Pages and saving belong to the app: the editor only asks for them, and its text stays.
void TestEditorPane::commandsAreAskedOfTheApp_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<EditorAction>("type");
    QTest::newRow("save") << QStringLiteral("save_button") << EditorAction::save;
    QTest::newRow("files") << QStringLiteral("files_button") << EditorAction::files;
    QTest::newRow("config") << QStringLiteral("config_button") << EditorAction::config;
}

void TestEditorPane::commandsAreAskedOfTheApp()
{
    QFETCH(QString, key);
    QFETCH(EditorAction, type);
    Editor editor;
    editor.type(QStringLiteral("keep me"));
    // A selection that is not collapsed shows that the command leaves both ends alone, not just
    // the caret.
    editor.select(2, 4);
    QSignalSpy asked(editor.input, &EditorPane::commandRequested);
    editor.tap(key);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.at(0).at(0).value<EditorAction>() == type);
    // A depth of 1 is the editor alone, so the tap opened no page by itself.
    QCOMPARE(editor.stack.depth(), 1);
    QCOMPARE(editor.holder.text(), QStringLiteral("keep me"));
    QCOMPARE(editor.holder.selection(), (TextSelection{2, 4}));
}

void TestEditorPane::restoredBreaksGiveNoExtraLineOnFormatting_data()
{
    QTest::addColumn<QString>("restored");
    QTest::newRow("CRLF") << QStringLiteral("one\r\ntwo");
    QTest::newRow("lone CR") << QStringLiteral("one\rtwo");
    QTest::newRow("paragraph separator") << QStringLiteral("one\u2029two");
}

// A draft written elsewhere shows its breaks as line feeds; formatting works on what is shown, so
// the field gains no line the user never typed.
void TestEditorPane::restoredBreaksGiveNoExtraLineOnFormatting()
{
    QFETCH(QString, restored);
    Editor editor;
    editor.holder.setText(restored);
    // Offsets 4 to 7 cover "two" in the shown text "one\ntwo" for every row, even for CRLF, where
    // the held text is one character longer. Bold then puts the caret at 4 + 2 + 3 + 2 = 11.
    editor.select(4, 7);
    editor.tap(QStringLiteral("bold_button"));
    QCOMPARE(editor.input->textField()->toPlainText(), QStringLiteral("one\n**two**"));
    QCOMPARE(editor.holder.text(), QStringLiteral("one\n**two**"));
    QCOMPARE(editor.holder.selection(), TextSelection::collapsed(11));
}

// The caret stays where Qt's undo and redo leave it (at the change), and the holder hears of it,
// so typing and the next action go on where the user sees the caret.
void TestEditorPane::undoLeavesTheCaretAtTheChange_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("text");
    const QStringList fourLeft(4, QStringLiteral("shift+left"));
    // Bold moves the caret from 11 to 13 and undo brings it back to 11, so X lands right after
    // "world".
    QTest::newRow("bold at a bare cursor, undone, typing goes on")
        << QStringList({"hello world", "bold", "undo", "X"}) << "hello worldX";
    QTest::newRow("bold undone, then a word typed and made bold")
        << (QStringList({"head ", "bold", "undo", "word"}) + fourLeft + QStringList({"bold"}))
        << "head **word**";
    // Redo leaves the caret behind all four asterisks, at 15, and not between the pairs where the
    // first tap had put it, so X comes last.
    QTest::newRow("bold undone and redone, typing goes on")
        << QStringList({"hello world", "bold", "undo", "redo", "X"}) << "hello world****X";
    // The caret goes back to 6 for the bold, then to 2, and shift selects 2 to 6. Undo has to
    // collapse that to a caret at 6; had the selection survived, the second bold would wrap "llo "
    // instead of inserting empty marks.
    QTest::newRow("a selection ending at the change, undone to a caret")
        << (QStringList({"hello world"}) + QStringList(5, "left") + QStringList({"bold"}) +
            QStringList(6, "left") + QStringList(4, "shift+right") + QStringList({"undo", "bold"}))
        << "hello ****world";
}

void TestEditorPane::undoLeavesTheCaretAtTheChange()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, text);
    Editor editor;
    TextField *field = editor.input->textField();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    const QHash<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
        {"undo", {Qt::Key_Z, Qt::ControlModifier}},
        {"redo", {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}},
        {"left", {Qt::Key_Left, Qt::NoModifier}},
        {"shift+left", {Qt::Key_Left, Qt::ShiftModifier}},
        {"shift+right", {Qt::Key_Right, Qt::ShiftModifier}},
    };
    // A step is the bold button, a named key or, failing both, text to type, so the step names
    // themselves cannot be typed as text.
    for (const QString &step : steps) {
        if (step == QStringLiteral("bold"))
            editor.tap(QStringLiteral("bold_button"));
        else if (keys.contains(step))
            QTest::keyClick(field, keys[step].first, keys[step].second);
        else
            editor.type(step);
        // Compared after every step, anchor included, so a holder that falls behind the field is
        // caught at the step where it happens and not only in the final text.
        const QTextCursor cursor = field->textCursor();
        QCOMPARE(editor.holder.selection(), (TextSelection{cursor.anchor(), cursor.position()}));
    }
    QCOMPARE(editor.holder.text(), text);
    QCOMPARE(field->toPlainText(), text);
}

// A text with other breaks shows them as line feeds; a selection given in the holder's units is
// formatted where it stands, and the text comes back with line feeds.
void TestEditorPane::formattingWorksInLineFeeds_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("extent");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<int>("cursor");
    QTest::newRow("CRLF, a word selected") << "one\r\ntwo" << 5 << 8 << "one\n**two**" << 11;
    QTest::newRow("CRLF, selected backwards") << "one\r\ntwo" << 8 << 5 << "one\n**two**" << 11;
    QTest::newRow("CRLF, bare cursor on the last line")
        << "a\r\nb\r\nc" << 6 << 6 << "a\nb\n****c" << 6;
    QTest::newRow("lone CR, a word selected") << "one\rtwo" << 4 << 7 << "one\n**two**" << 11;
}

void TestEditorPane::formattingWorksInLineFeeds()
{
    QFETCH(QString, held);
    QFETCH(int, base);
    QFETCH(int, extent);
    QFETCH(QString, newText);
    QFETCH(int, cursor);
    Editor editor;
    editor.holder.setText(held);
    // Set on the holder and not through select(), so the editor has to convert the offsets to the
    // field's before it formats.
    editor.holder.setSelection({base, extent});
    editor.tap(QStringLiteral("bold_button"));
    QCOMPARE(editor.input->textField()->toPlainText(), newText);
    QCOMPARE(editor.holder.text(), newText);
    QCOMPARE(editor.holder.selection(), TextSelection::collapsed(cursor));
    QCOMPARE(editor.input->textField()->textCursor().position(), cursor);
}

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestEditorPane)
#include "tst_editor_pane.moc"

// A long text goes into the field over several turns; the outline opened meanwhile lists the
// headings of all of it.
void TestEditorPane::theOutlineOfALongTextGoingInHasEveryHeading()
{
    Editor editor;
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("## Part %1\n\nA paragraph of the part, long enough to count.\n\n")
                    .arg(i);
    editor.holder.setText(text);
    // Confirms that the field is still being filled, without which the test would prove nothing.
    // The text has only line feeds, so a shorter shown text cannot come from converted breaks.
    QVERIFY(editor.input->textField()->shownText().size() < text.size());
    editor.input->showOutline();
    // Each pass of the loop adds exactly one heading, so a smaller count would mean the outline
    // was built from the part already shown.
    QCOMPARE(editor.input->outline()->list()->count(), 3000);
}
