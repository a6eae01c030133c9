#include "edit_fixtures.h"
#include "ui/line_field.h"
#include "ui/text_field.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

// Binds a field to a holder and records every value the holder announces.
struct BoundField {
    TextHolder holder;
    TextField field{&holder};
    QList<TextEditingValue> heard;

    BoundField()
    {
        QObject::connect(&holder, &TextHolder::changed, [this] { heard << holder.value(); });
        field.resize(400, 300);
        field.show();
        field.setFocus();
    }
};

class TestTextField : public QObject
{
    Q_OBJECT

private slots:
    void typingNotifiesOncePerKeystroke();
    void arrowKeysReportTheSelectionAlone();
    void selectionMadeRightToLeftKeepsItsDirection();
    void everyEnterIsALineFeed_data();
    void everyEnterIsALineFeed();
    void holderChangeIsOneUndoStep();
    void theFirstTextOfAFreshFieldIsNotUndone_data();
    void theFirstTextOfAFreshFieldIsNotUndone();
    void holderChangeKeepsScrollPosition();
    void redoWithControlShiftZ();
    void undoFromTheContextMenuTellsWhereTheCaretIs();
    void holderTextFollowsEveryKindOfEdit();
    void setTextLeavesTheCursorUnplaced();
    void lineBreaksTheFieldCannotHoldKeepItInStep_data();
    void lineBreaksTheFieldCannotHoldKeepItInStep();
    void eitherSideMayGoFirst_data();
    void eitherSideMayGoFirst();
    void longTextGivenWhileHiddenComesWithTheFirstFrame();
    void keyTypedBeforeAWaitingTextGoesIntoIt();
    void clickBeforeAWaitingTextKeepsIt();
    void longParagraphsKeepTheirLayout_data();
    void longParagraphsKeepTheirLayout();
    void otherBreaksShowAsLineFeeds_data();
    void otherBreaksShowAsLineFeeds();
    void aMoveAloneKeepsTheHoldersBreaks();
    void pasteTakesOnlyText_data();
    void pasteTakesOnlyText();
    void longRunWithoutABreakShowsByItsHead_data();
    void longRunWithoutABreakShowsByItsHead();
    void runsThatCanBreakShowWhole_data();
    void runsThatCanBreakShowWhole();
    void holderChangeInsideAHiddenPartKeepsTheTextWhole();
    void editsReachTheHolderWithTheirEdit_data();
    void editsReachTheHolderWithTheirEdit();
    void aLongFirstTextShowsItsHeadFirstAndTheRestOnIdleTurns();
    void editsWhileALongTextGoesInKeepItWhole_data();
    void editsWhileALongTextGoesInKeepItWhole();
    void keysThatReachPastWhatIsInTakeInTheWholeText_data();
    void keysThatReachPastWhatIsInTakeInTheWholeText();
    void anotherTextWhileALongTextGoesInKeepsBoth();
};

namespace {

// A paragraph longer than the field takes while hidden.
QString longParagraph()
{
    return QStringLiteral("word ").repeated(30000);
}

// A text of many short lines, longer than the field takes in at once.
QString manyLines()
{
    QString text;
    for (int line = 0; line < 20000; ++line)
        text += QStringLiteral("line %1 of a long first text\n").arg(line);
    return text;
}

// One line of 200 KB in which a line cannot be broken (a pasted data: address), between words.
QString unbreakableLine()
{
    QString run;
    for (int i = 0; i < 200 * 1024; ++i)
        run += QChar(u'A' + (i * 7 + i / 13) % 26);
    return QStringLiteral("before ") + run + QStringLiteral(" after");
}

// A field shown only after the holder has a long text.
struct LateShownField {
    TextHolder holder;
    TextField field{&holder};

    LateShownField()
    {
        field.resize(400, 300);
        holder.setText(longParagraph());
        field.show();
        field.setFocus();
    }
};

} // namespace

void TestTextField::typingNotifiesOncePerKeystroke()
{
    BoundField bound;
    QTest::keyClicks(&bound.field, QStringLiteral("ab"));
    QCOMPARE(bound.heard.size(), 2);
    QCOMPARE(bound.heard[0].text, QStringLiteral("a"));
    QCOMPARE(bound.heard[0].selection, TextSelection::collapsed(1));
    QCOMPARE(bound.heard[1].text, QStringLiteral("ab"));
    QCOMPARE(bound.heard[1].selection, TextSelection::collapsed(2));
}

void TestTextField::arrowKeysReportTheSelectionAlone()
{
    BoundField bound;
    QTest::keyClicks(&bound.field, QStringLiteral("abc"));
    bound.heard.clear();
    QTest::keyClick(&bound.field, Qt::Key_Left);
    QTest::keyClick(&bound.field, Qt::Key_Left);
    QCOMPARE(bound.heard.size(), 2);
    QCOMPARE(bound.heard[1].text, QStringLiteral("abc"));
    QCOMPARE(bound.heard[1].selection, TextSelection::collapsed(1));
}

void TestTextField::selectionMadeRightToLeftKeepsItsDirection()
{
    BoundField bound;
    QTest::keyClicks(&bound.field, QStringLiteral("abc"));
    QTest::keyClick(&bound.field, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&bound.field, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(bound.holder.selection().baseOffset, 3);
    QCOMPARE(bound.holder.selection().extentOffset, 1);
}

void TestTextField::everyEnterIsALineFeed_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::newRow("enter") << int(Qt::NoModifier);
    QTest::newRow("shift+enter") << int(Qt::ShiftModifier);
}

void TestTextField::everyEnterIsALineFeed()
{
    QFETCH(int, modifiers);
    BoundField bound;
    QTest::keyClicks(&bound.field, QStringLiteral("a"));
    QTest::keyClick(&bound.field, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
    QTest::keyClicks(&bound.field, QStringLiteral("b"));
    QCOMPARE(bound.holder.text(), QStringLiteral("a\nb"));
    QCOMPARE(bound.holder.selection(), TextSelection::collapsed(3));
}

void TestTextField::holderChangeIsOneUndoStep()
{
    BoundField bound;
    QTest::keyClicks(&bound.field, QStringLiteral("Hello world"));
    bound.holder.setValue({QStringLiteral("Hello **world**"), TextSelection::collapsed(15), {}});
    QCOMPARE(bound.field.toPlainText(), QStringLiteral("Hello **world**"));
    QCOMPARE(bound.field.textCursor().position(), 15);
    QTest::keyClick(&bound.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(bound.holder.text(), QStringLiteral("Hello world"));
    QCOMPARE(bound.field.toPlainText(), QStringLiteral("Hello world"));
}

void TestTextField::theFirstTextOfAFreshFieldIsNotUndone_data()
{
    QTest::addColumn<QString>("typedBefore"); // keys; "<" is Backspace
    QTest::addColumn<QString>("afterUndo");
    QTest::newRow("a fresh field: the text stays") << QString() << QStringLiteral("the draft");
    QTest::newRow("a field the user emptied: the text goes") << QStringLiteral("a<") << QString();
    QTest::newRow("a field with text: the text before comes back")
        << QStringLiteral("ab") << QStringLiteral("ab");
}

void TestTextField::theFirstTextOfAFreshFieldIsNotUndone()
{
    QFETCH(QString, typedBefore);
    QFETCH(QString, afterUndo);
    BoundField bound;
    for (const QChar key : typedBefore) {
        if (key == u'<')
            QTest::keyClick(&bound.field, Qt::Key_Backspace);
        else
            QTest::keyClick(&bound.field, key.toLatin1());
    }
    bound.holder.setText(QStringLiteral("the draft"));
    QCOMPARE(bound.field.toPlainText(), QStringLiteral("the draft"));
    QTest::keyClick(&bound.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(bound.field.toPlainText(), afterUndo);
    QCOMPARE(bound.holder.text(), afterUndo);
    // What is typed into the first text is undone as ever.
    QTest::keyClick(&bound.field, 'x');
    QTest::keyClick(&bound.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(bound.holder.text(), afterUndo);
}

void TestTextField::holderChangeKeepsScrollPosition()
{
    BoundField bound;
    QStringList lines;
    for (int i = 0; i < 500; ++i)
        lines << QStringLiteral("line %1").arg(i);
    bound.holder.setText(lines.join('\n'));
    QScrollBar *bar = bound.field.verticalScrollBar();
    QVERIFY(bar->maximum() > 100);
    bar->setValue(bar->maximum() / 2);
    const int before = bar->value();
    bound.holder.setText(bound.holder.text() + QStringLiteral("\nlast"));
    QCOMPARE(bar->value(), before);
}

void TestTextField::redoWithControlShiftZ()
{
    BoundField bound;
    bound.holder.setValue({QStringLiteral("one"), TextSelection::collapsed(3), {}});
    bound.holder.setValue({QStringLiteral("one two"), TextSelection::collapsed(7), {}});
    QTest::keyClick(&bound.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(bound.holder.text(), QStringLiteral("one"));
    QTest::keyClick(&bound.field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(bound.holder.text(), QStringLiteral("one two"));
}

// Qt's undo moves the caret after the text has changed, and without a word when its position stays;
// a selection that ended there collapses, and the holder hears of it.
void TestTextField::undoFromTheContextMenuTellsWhereTheCaretIs()
{
    BoundField bound;
    QTest::keyClicks(&bound.field, QStringLiteral("hello world"));
    bound.holder.setValue({QStringLiteral("hello ****world"), TextSelection::collapsed(8), {}});
    bound.holder.setSelection({2, 6});
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QCoreApplication::sendEvent(bound.field.viewport(), &menuEvent);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    auto *undo = menu->findChild<QAction *>(QStringLiteral("edit-undo"));
    QVERIFY(undo);
    undo->trigger();
    menu->close();
    QCOMPARE(bound.field.toPlainText(), QStringLiteral("hello world"));
    QCOMPARE(bound.field.textCursor().anchor(), 6);
    QCOMPARE(bound.holder.selection(), TextSelection::collapsed(6));
}

void TestTextField::holderTextFollowsEveryKindOfEdit()
{
    // The holder keeps its own copy of the text in step with the document's changes; any drift
    // would silently corrupt the draft, so drive a long random session and compare throughout.
    // Every change's edit turns the text before it into the text after it, which is all that
    // the preview and the count look at; a move alone tells of no edit.
    BoundField bound;
    QString previous;
    QObject::connect(&bound.holder, &TextHolder::changed, [&](const TextChange &change) {
        if (change.kind == TextChange::Kind::selectionOnly) {
            QCOMPARE(change.edit, TextEdit{});
            QCOMPARE(bound.holder.text(), previous);
            return;
        }
        QVERIFY(!change.edit.isEmpty());
        QVERIFY(editTurns(change.edit, previous, bound.holder.text()));
        previous = bound.holder.text();
    });
    QRandomGenerator random(7);
    const QList<int> keys = {Qt::Key_A,      Qt::Key_B,    Qt::Key_Return, Qt::Key_Backspace,
                             Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right,  Qt::Key_Up,
                             Qt::Key_Home,   Qt::Key_End,  Qt::Key_Z};
    for (int step = 0; step < 600; ++step) {
        const int key = keys[random.bounded(int(keys.size()))];
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        if (key == Qt::Key_Z)
            modifiers =
                random.bounded(2) ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier;
        else if (random.bounded(4) == 0)
            modifiers = Qt::ShiftModifier;
        QTest::keyClick(&bound.field, Qt::Key(key), modifiers);
        if (step % 97 == 0)
            bound.holder.setValue(
                {bound.holder.text() + QStringLiteral("\n中文"), TextSelection::collapsed(0), {}});
        QCOMPARE(bound.holder.text(), bound.field.toPlainText());
    }
}

void TestTextField::setTextLeavesTheCursorUnplaced()
{
    BoundField bound;
    bound.field.clearFocus();
    bound.holder.setText(QStringLiteral("restored"));
    QCOMPARE(bound.field.toPlainText(), QStringLiteral("restored"));
    QVERIFY(!bound.holder.selection().isValid());
}

void TestTextField::lineBreaksTheFieldCannotHoldKeepItInStep_data()
{
    QTest::addColumn<QString>("restored");
    QTest::newRow("CRLF") << QStringLiteral("a\r\nb");
    QTest::newRow("lone CR") << QStringLiteral("a\rb");
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b");
}

void TestTextField::lineBreaksTheFieldCannotHoldKeepItInStep()
{
    // A draft written elsewhere may hold breaks the editor only knows as line feeds; later edits
    // must land where the user sees them and never resurrect text.
    QFETCH(QString, restored);
    BoundField bound;
    bound.holder.setText(restored);
    bound.holder.setValue({QStringLiteral("x😁y"), TextSelection::collapsed(4), {}});
    QCOMPARE(bound.field.toPlainText(), QStringLiteral("x😁y"));
    QTest::keyClicks(&bound.field, QStringLiteral("z"));
    QCOMPARE(bound.holder.text(), QStringLiteral("x😁yz"));
    QCOMPARE(bound.holder.text(), bound.field.toPlainText());
}

// A field and its holder are owned by different screens; whichever dies first, the other goes on.
void TestTextField::eitherSideMayGoFirst_data()
{
    QTest::addColumn<bool>("multiLine");
    QTest::addColumn<bool>("holderFirst");
    QTest::newRow("text field, holder goes first") << true << true;
    QTest::newRow("text field, field goes first") << true << false;
    QTest::newRow("line field, holder goes first") << false << true;
    QTest::newRow("line field, field goes first") << false << false;
}

void TestTextField::eitherSideMayGoFirst()
{
    QFETCH(bool, multiLine);
    QFETCH(bool, holderFirst);
    auto *holder = new TextHolder(QStringLiteral("draft"));
    QWidget *field = multiLine ? static_cast<QWidget *>(new TextField(holder))
                               : static_cast<QWidget *>(new LineField(holder));
    field->show();
    if (holderFirst) {
        delete holder;
        QTest::keyClicks(multiLine ? field : static_cast<LineField *>(field)->lineEdit(),
                         QStringLiteral("x"));
        delete field;
    } else {
        delete field;
        holder->setText(QStringLiteral("later"));
        QCOMPARE(holder->text(), QStringLiteral("later"));
        delete holder;
    }
}

void TestTextField::longTextGivenWhileHiddenComesWithTheFirstFrame()
{
    LateShownField late;
    QTRY_COMPARE(late.field.toPlainText(), longParagraph());
    QCOMPARE(late.field.textCursor().position(), 0);
    QCOMPARE(late.holder.text(), longParagraph());
    QVERIFY(!late.holder.selection().isValid());
}

void TestTextField::keyTypedBeforeAWaitingTextGoesIntoIt()
{
    LateShownField late;
    QTest::keyClick(&late.field, Qt::Key_X);
    QCOMPARE(late.holder.text(), QStringLiteral("x") + longParagraph());
    QCOMPARE(late.field.toPlainText(), late.holder.text());
}

void TestTextField::clickBeforeAWaitingTextKeepsIt()
{
    LateShownField late;
    QTest::mouseClick(late.field.viewport(), Qt::LeftButton, {}, QPoint(50, 10));
    QCOMPARE(late.holder.text(), longParagraph());
    QTRY_COMPARE(late.field.toPlainText(), longParagraph());
}

// A long paragraph keeps its layout, so that placing the caret and painting after a keystroke do
// not work the whole paragraph out again; a short one does not hold on to that memory.
void TestTextField::longParagraphsKeepTheirLayout_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("given by the holder") << 0;
    QTest::newRow("pasted") << 1;
    QTest::newRow("grown long by typing") << 2;
}

void TestTextField::longParagraphsKeepTheirLayout()
{
    QFETCH(int, way);
    BoundField bound;
    const QString shortParagraph = QStringLiteral("a short one");
    const QString nearlyLong = longParagraph().left(16 * 1024 - 4);
    switch (way) {
    case 0:
        bound.holder.setText(shortParagraph + u'\n' + longParagraph());
        break;
    case 1:
        bound.field.insertPlainText(shortParagraph + u'\n' + longParagraph());
        break;
    default:
        bound.holder.setText(shortParagraph + u'\n' + nearlyLong);
        QVERIFY(!bound.field.document()->lastBlock().layout()->cacheEnabled());
        bound.field.moveCursor(QTextCursor::End);
        QTest::keyClicks(&bound.field, QStringLiteral("more words"));
        break;
    }
    const QTextDocument *document = bound.field.document();
    QCOMPARE(document->blockCount(), 2);
    QVERIFY(!document->firstBlock().layout()->cacheEnabled());
    QVERIFY(document->lastBlock().layout()->cacheEnabled());
}

// A text that breaks its lines otherwise than with line feeds shows as many lines as it has,
// however often its selection moves or it is set again, and a selection in its units lands where it
// stands.
void TestTextField::otherBreaksShowAsLineFeeds_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("extent");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("shownBase");
    QTest::addColumn<int>("shownExtent");
    QTest::newRow("CRLF, caret on the first line")
        << "a\r\nb\r\nc" << 1 << 1 << "a\nb\nc" << 1 << 1;
    QTest::newRow("CRLF, caret on the last line") << "a\r\nb\r\nc" << 6 << 6 << "a\nb\nc" << 4 << 4;
    QTest::newRow("CRLF, caret inside a break") << "a\r\nb\r\nc" << 2 << 2 << "a\nb\nc" << 1 << 1;
    QTest::newRow("CRLF, selection over a break") << "a\r\nb\r\nc" << 7 << 3 << "a\nb\nc" << 5 << 2;
    QTest::newRow("lone CR") << "a\rb\rc" << 2 << 3 << "a\nb\nc" << 2 << 3;
    QTest::newRow("mixed") << "a\r\n\rb\n" << 4 << 4 << "a\n\nb\n" << 3 << 3;
}

void TestTextField::otherBreaksShowAsLineFeeds()
{
    QFETCH(QString, held);
    QFETCH(int, base);
    QFETCH(int, extent);
    QFETCH(QString, shown);
    QFETCH(int, shownBase);
    QFETCH(int, shownExtent);
    BoundField bound;
    bound.holder.setText(held);
    for (int round = 0; round < 2; ++round) {
        bound.holder.setSelection({base, extent});
        QCOMPARE(bound.field.toPlainText(), shown);
        QCOMPARE(bound.field.textCursor().anchor(), shownBase);
        QCOMPARE(bound.field.textCursor().position(), shownExtent);
        bound.holder.setText(held);
        QCOMPARE(bound.field.toPlainText(), shown);
    }
    QCOMPARE(bound.holder.text(), held);
}

// Moving the caret does not rewrite a restored draft's line breaks; the first edit hands the
// field's text back, in line feeds and without a line gained or lost.
void TestTextField::aMoveAloneKeepsTheHoldersBreaks()
{
    BoundField bound;
    bound.holder.setText(QStringLiteral("one\r\ntwo"));
    bound.holder.setSelection(TextSelection::collapsed(0));
    QTest::keyClick(&bound.field, Qt::Key_Down);
    QTest::keyClick(&bound.field, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(bound.holder.text(), QStringLiteral("one\r\ntwo"));
    QCOMPARE(bound.holder.selection(), (TextSelection{5, 8}));
    QTest::keyClicks(&bound.field, QStringLiteral("x"));
    QCOMPARE(bound.holder.text(), QStringLiteral("one\nx"));
    QCOMPARE(bound.holder.selection(), TextSelection::collapsed(5));
    QCOMPARE(bound.field.toPlainText(), bound.holder.text());
}

// Ctrl+V takes plain text only. A clipboard whose owner has quit offers no format at all.
void TestTextField::pasteTakesOnlyText_data()
{
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("no format at all") << QStringList() << QByteArray() << "ab";
    QTest::newRow("empty text") << QStringList({"text/plain"}) << QByteArray() << "ab";
    QTest::newRow("an image only") << QStringList({"image/png"}) << QByteArray("\x89PNG") << "ab";
    QTest::newRow("plain text") << QStringList({"text/plain"}) << QByteArray("x y") << "ax yb";
    QTest::newRow("Windows line breaks")
        << QStringList({"text/plain"}) << QByteArray("1\r\n2") << "a1\n2b";
    QTest::newRow("Markdown offered before the text")
        << QStringList({"text/markdown", "text/plain"}) << QByteArray("**x**") << "a**x**b";
}

void TestTextField::pasteTakesOnlyText()
{
    QFETCH(QStringList, formats);
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    BoundField bound;
    QTest::keyClicks(&bound.field, QStringLiteral("ab"));
    QTest::keyClick(&bound.field, Qt::Key_Left);
    auto *source = new QMimeData;
    for (const QString &format : formats)
        source->setData(format, data);
    QGuiApplication::clipboard()->setMimeData(source);
    QTest::keyClick(&bound.field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(bound.field.toPlainText(), text);
    QCOMPARE(bound.holder.text(), text);
}

// Qt's wrapping takes seconds a keystroke over such a run; the field shows its head and a mark
// for the rest, and the text stays whole through typing, copying, cutting and undo.
void TestTextField::longRunWithoutABreakShowsByItsHead_data()
{
    QTest::addColumn<bool>("pasted");
    QTest::newRow("given by the holder") << false;
    QTest::newRow("pasted") << true;
}

void TestTextField::longRunWithoutABreakShowsByItsHead()
{
    QFETCH(bool, pasted);
    BoundField bound;
    const QString text = unbreakableLine();
    if (pasted) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&bound.field, Qt::Key_V, Qt::ControlModifier);
    } else {
        bound.holder.setText(text);
    }
    QCOMPARE(bound.holder.text(), text);
    QCOMPARE(bound.field.shownText(), text);
    QVERIFY(bound.field.document()->characterCount() < 1000);

    QTest::keyClick(&bound.field, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(&bound.field, QStringLiteral("x"));
    QTest::keyClick(&bound.field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&bound.field, QStringLiteral("y"));
    const QString typed = QStringLiteral("x") + text + QStringLiteral("y");
    QCOMPARE(bound.holder.text(), typed);
    QCOMPARE(bound.holder.selection(), TextSelection::collapsed(int(typed.size())));

    QTest::keyClick(&bound.field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&bound.field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), typed);
    QTest::keyClicks(&bound.field, QStringLiteral("z"));
    QCOMPARE(bound.holder.text(), QStringLiteral("z"));
    QTest::keyClick(&bound.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(bound.holder.text(), typed);

    // A caret given after the hidden part lands there: typing goes in before "after".
    bound.holder.setSelection(TextSelection::collapsed(int(typed.size() - 6)));
    QTest::keyClicks(&bound.field, QStringLiteral("w"));
    QCOMPARE(bound.holder.text(), QString(typed).insert(typed.size() - 6, u'w'));
    QCOMPARE(bound.field.shownText(), bound.holder.text());
}

// Only a run in which a line cannot be broken costs Qt its wrapping; prose, Chinese text and a
// path broken at its slashes show whole, however long.
void TestTextField::runsThatCanBreakShowWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("words") << QStringLiteral("word ").repeated(20000);
    QTest::newRow("Chinese") << QStringLiteral("中文没有空格").repeated(2000);
    QTest::newRow("a long path") << QStringLiteral("folder/").repeated(2000);
}

void TestTextField::runsThatCanBreakShowWhole()
{
    QFETCH(QString, text);
    BoundField bound;
    bound.holder.setText(text);
    QCOMPARE(bound.field.toPlainText(), text);
}

// Replacing a word inside the hidden part (as the find bar's replace does) changes the text there
// and nowhere else; the run stays hidden.
void TestTextField::holderChangeInsideAHiddenPartKeepsTheTextWhole()
{
    BoundField bound;
    const QString text = unbreakableLine();
    bound.holder.setText(text);
    QString changed = text;
    changed.replace(100000, 3, QStringLiteral("abc"));
    bound.holder.setValue({changed, TextSelection::collapsed(100003), {}});
    QCOMPARE(bound.field.shownText(), changed);
    QVERIFY(bound.field.document()->characterCount() < 1000);
    QTest::keyClick(&bound.field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&bound.field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), changed);
    QTest::keyClick(&bound.field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&bound.field, QStringLiteral("!"));
    QCOMPARE(bound.holder.text(), changed + QStringLiteral("!"));
}

namespace {

// What the user does in a field, after its text is given and a range of it selected.
enum class Action { type, backspace, enter, paste, undo };

// Every text change the holder told of, with the text it turned into.
struct HeardChanges {
    QList<TextChange> changes;
    QStringList texts;

    explicit HeardChanges(const TextHolder &holder)
    {
        QObject::connect(&holder, &TextHolder::changed, [this, &holder](const TextChange &change) {
            if (change.kind == TextChange::Kind::selectionOnly)
                return;
            changes << change;
            texts << holder.text();
        });
    }
};

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(TextSelection)

// The field hands the holder Qt's own account of each edit, which the holder passes on: a paste
// over a word tells of the whole word, however much of it stays. Where the field cannot tell (a
// text with other line breaks), the holder finds the edit. Every text change is typed.
void TestTextField::editsReachTheHolderWithTheirEdit_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<TextSelection>("selection");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("typed"); // the keys typed, or the text pasted
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEdit>("edit");
    const QString hello = QStringLiteral("hello");
    QTest::newRow("typed at the start")
        << hello << TextSelection::collapsed(0) << Action::type << "x"
        << "xhello" << TextEdit{0, 0, 1};
    QTest::newRow("typed in the middle")
        << hello << TextSelection::collapsed(2) << Action::type << "x"
        << "hexllo" << TextEdit{2, 2, 3};
    QTest::newRow("typed at the end") << hello << TextSelection::collapsed(5) << Action::type << "x"
                                      << "hellox" << TextEdit{5, 5, 6};
    QTest::newRow("typed over a selection") << hello << TextSelection{1, 4} << Action::type << "x"
                                            << "hxo" << TextEdit{1, 4, 2};
    QTest::newRow("deleted backwards")
        << hello << TextSelection::collapsed(3) << Action::backspace << ""
        << "helo" << TextEdit{2, 3, 2};
    QTest::newRow("a line break") << hello << TextSelection::collapsed(2) << Action::enter << ""
                                  << "he\nllo" << TextEdit{2, 2, 3};
    QTest::newRow("pasted lines") << hello << TextSelection::collapsed(2) << Action::paste
                                  << "ab\ncd"
                                  << "heab\ncdllo" << TextEdit{2, 2, 7};
    QTest::newRow("pasted over a word, alike but for a letter")
        << "say hello" << TextSelection{4, 9} << Action::paste << "hallo"
        << "say hallo" << TextEdit{4, 9, 9};
    QTest::newRow("typing undone") << hello << TextSelection::collapsed(2) << Action::undo << "x"
                                   << hello << TextEdit{2, 3, 2};
    QTest::newRow("typed into a text with other line breaks")
        << "one\r\ntwo" << TextSelection::collapsed(8) << Action::type << "x"
        << "one\ntwox" << TextEdit{3, 8, 8};
}

void TestTextField::editsReachTheHolderWithTheirEdit()
{
    QFETCH(QString, start);
    QFETCH(TextSelection, selection);
    QFETCH(Action, action);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(TextEdit, edit);
    BoundField bound;
    bound.holder.setText(start);
    bound.holder.setSelection(selection);
    const HeardChanges heard(bound.holder);
    switch (action) {
    case Action::type:
        QTest::keyClicks(&bound.field, typed);
        break;
    case Action::backspace:
        QTest::keyClick(&bound.field, Qt::Key_Backspace);
        break;
    case Action::enter:
        QTest::keyClick(&bound.field, Qt::Key_Return);
        break;
    case Action::paste:
        QGuiApplication::clipboard()->setText(typed);
        QTest::keyClick(&bound.field, Qt::Key_V, Qt::ControlModifier);
        break;
    case Action::undo:
        QTest::keyClicks(&bound.field, typed);
        QTest::keyClick(&bound.field, Qt::Key_Z, Qt::ControlModifier);
        break;
    }
    QCOMPARE(bound.holder.text(), text);
    QVERIFY(!heard.changes.isEmpty());
    QCOMPARE(heard.changes.last().kind, TextChange::Kind::typed);
    QCOMPARE(heard.changes.last().edit, edit);
}

QTEST_MAIN(TestTextField)
#include "tst_text_field.moc"

void TestTextField::aLongFirstTextShowsItsHeadFirstAndTheRestOnIdleTurns()
{
    BoundField bound;
    const QString text = manyLines();
    bound.holder.setText(text);
    const QString head = bound.field.document()->toPlainText();
    QVERIFY(!head.isEmpty());
    QVERIFY(head.size() < text.size());
    QVERIFY(text.startsWith(head));
    QCOMPARE(bound.field.shownText(), head);
    bound.heard.clear();
    QTRY_COMPARE(bound.field.shownText(), text);
    QCOMPARE(bound.field.document()->toPlainText(), text);
    // The holder never heard of a text cut short, and the slices are no steps to undo.
    QVERIFY(bound.heard.isEmpty());
    QCOMPARE(bound.holder.text(), text);
    QTest::keyClick(&bound.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(bound.holder.text(), text);
    QCOMPARE(bound.field.textSelection(), TextSelection::collapsed(0));
}

void TestTextField::editsWhileALongTextGoesInKeepItWhole_data()
{
    QTest::addColumn<bool>("atEndOfWhatIsIn");
    QTest::addColumn<int>("erased");
    QTest::addColumn<QString>("typed");
    QTest::newRow("typed at the top") << false << 0 << QStringLiteral("abc");
    QTest::newRow("typed where what is in ends") << true << 0 << QStringLiteral("xyz");
    QTest::newRow("erased where what is in ends") << true << 2 << QString();
    QTest::newRow("erased there, then typed") << true << 1 << QStringLiteral("q");
}

// The holder keeps the whole text with the edit in it, and what goes in later comes after the
// edit, the caret staying before it.
void TestTextField::editsWhileALongTextGoesInKeepItWhole()
{
    QFETCH(bool, atEndOfWhatIsIn);
    QFETCH(int, erased);
    QFETCH(QString, typed);
    BoundField bound;
    const QString text = manyLines();
    bound.holder.setText(text);
    if (atEndOfWhatIsIn)
        bound.field.moveCursor(QTextCursor::End);
    const int at = bound.field.textSelection().extentOffset - erased;
    for (int i = 0; i < erased; ++i)
        QTest::keyClick(&bound.field, Qt::Key_Backspace);
    QTest::keyClicks(&bound.field, typed);
    const QString expected = QString(text).replace(at, erased, typed);
    QCOMPARE(bound.holder.text(), expected);
    QVERIFY(bound.field.shownText().size() < expected.size());
    QTRY_COMPARE(bound.field.shownText(), expected);
    QCOMPARE(bound.field.document()->toPlainText(), expected);
    QCOMPARE(bound.holder.text(), expected);
    QCOMPARE(bound.field.textSelection(), TextSelection::collapsed(at + int(typed.size())));
}

void TestTextField::keysThatReachPastWhatIsInTakeInTheWholeText_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("select all, delete") << QKeySequence(QKeySequence::SelectAll) << true;
    QTest::newRow("to the end, type") << QKeySequence(QKeySequence::MoveToEndOfDocument) << false;
}

void TestTextField::keysThatReachPastWhatIsInTakeInTheWholeText()
{
    QFETCH(QKeySequence, keys);
    QFETCH(bool, deleted);
    BoundField bound;
    const QString text = manyLines();
    bound.holder.setText(text);
    QTest::keySequence(&bound.field, keys);
    if (deleted)
        QTest::keyClick(&bound.field, Qt::Key_Delete);
    else
        QTest::keyClicks(&bound.field, QStringLiteral("z"));
    const QString expected = deleted ? QString() : text + QStringLiteral("z");
    QCOMPARE(bound.holder.text(), expected);
    QCoreApplication::processEvents();
    QCOMPARE(bound.field.shownText(), expected);
    QCOMPARE(bound.field.document()->toPlainText(), expected);
}

// A text given while a long one goes in (a post opened at once) takes its place as an edit to
// undo, and undoing it gives back the whole long text.
void TestTextField::anotherTextWhileALongTextGoesInKeepsBoth()
{
    BoundField bound;
    const QString text = manyLines();
    bound.holder.setText(text);
    bound.holder.setText(QStringLiteral("short"));
    QCOMPARE(bound.field.shownText(), QStringLiteral("short"));
    QTest::keyClick(&bound.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(bound.holder.text(), text);
    QCoreApplication::processEvents();
    QCOMPARE(bound.field.shownText(), text);
    QCOMPARE(bound.field.document()->toPlainText(), text);
}
