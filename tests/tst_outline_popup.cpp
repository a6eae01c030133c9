/*
 * Drives the outline popup of an editor pane with key, mouse and input-method events, and checks
 * which headings it lists, which one it marks and where the caret lands. Editor ties a shown pane
 * to a text holder filled with a fixed post. A test opens the outline with showOutline(), acts on
 * its filter field or list, then reads the result from the list, the holder's selection and the
 * keyboard focus. Expected caret positions are looked up in the text itself, so they follow edits
 * to it.
 */
#include "editor/editor_pane.h"
#include "editor/outline_popup.h"
#include "ui/text_field.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

QList<EditorAction> everyAction()
{
    return QList<EditorAction>(std::begin(allEditorActions), std::end(allEditorActions));
}

// Holds the cases the outline must tell apart: the # line inside the fence is no heading, the line
// over --- counts as level two, and the stars of "Last *one*" are dropped from its entry. Four
// headings remain, rows 0 to 3.
const QString post = QStringLiteral("# 第一章 Intro\n\ntext\n\n## Details 细节\n\nmore\n\n"
                                    "```\n# not a heading\n```\n\nSetext 标题\n---\n\n"
                                    "### Last *one*\n");

struct Editor {
    // Declared before the pane, which is given its address: the holder is built first and
    // destroyed last.
    TextHolder holder;
    EditorPane pane{QString(), Qt::LeftToRight, everyAction(), &holder};

    Editor()
    {
        pane.resize(700, 500);
        pane.show();
        holder.setText(post, TextSelection::collapsed(0));
        // A widget reports hasFocus() only in the active window, and the focus checks rest on
        // that.
        QApplication::setActiveWindow(&pane);
        pane.textField()->setFocus();
    }

    [[nodiscard]] OutlinePopup *outline() const { return pane.outline(); }
    [[nodiscard]] QListWidget *list() const { return outline()->list(); }

    [[nodiscard]] QStringList shownEntries() const
    {
        QStringList entries;
        for (int row = 0; row < list()->count(); ++row) {
            if (!list()->item(row)->isHidden())
                entries << list()->item(row)->text();
        }
        return entries;
    }
};

} // namespace

class TestOutlinePopup : public QObject
{
    Q_OBJECT

private slots:
    void listsTheHeadingsIndentedByLevel();
    void typingFilters_data();
    void typingFilters();
    void enterJumpsToTheChosenHeading();
    void aClickJumpsToItsHeading();
    void escapeGivesTheKeyboardBack();
    void theHeadingHoldingTheCaretIsMarked();
    void aLongTextJustPutInListsAllItsHeadings();
};

void TestOutlinePopup::listsTheHeadingsIndentedByLevel()
{
    Editor editor;
    editor.pane.showOutline();
    QVERIFY(editor.outline()->isVisible());
    QCOMPARE(editor.shownEntries(),
             QStringList({QStringLiteral("第一章 Intro"), QStringLiteral("    Details 细节"),
                          QStringLiteral("    Setext 标题"), QStringLiteral("        Last one")}));
    QVERIFY(editor.outline()->filterField()->hasFocus());
}

void TestOutlinePopup::typingFilters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("case ignored") << "details" << QStringList{QStringLiteral("    Details 细节")};
    QTest::newRow("chinese") << "标题" << QStringList{QStringLiteral("    Setext 标题")};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TestOutlinePopup::typingFilters()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    Editor editor;
    editor.pane.showOutline();
    // Chinese comes through an input method.
    QInputMethodEvent input;
    input.setCommitString(typed);
    QCoreApplication::sendEvent(editor.outline()->filterField(), &input);
    QCOMPARE(editor.shownEntries(), shown);
}

void TestOutlinePopup::enterJumpsToTheChosenHeading()
{
    Editor editor;
    editor.pane.showOutline();
    // The caret is at 0, so the first heading starts as the current one. Down, Down, Up then goes
    // through rows 1 and 2 back to row 1, "Details".
    QTest::keyClick(editor.outline()->filterField(), Qt::Key_Down);
    QTest::keyClick(editor.outline()->filterField(), Qt::Key_Down);
    QTest::keyClick(editor.outline()->filterField(), Qt::Key_Up);
    QTest::keyClick(editor.outline()->filterField(), Qt::Key_Return);
    QVERIFY(!editor.outline()->isVisible());
    const int heading = int(post.indexOf(QStringLiteral("## Details")));
    QCOMPARE(editor.holder.selection(), TextSelection::collapsed(heading));
    QCOMPARE(editor.pane.textField()->textSelection(), TextSelection::collapsed(heading));
    QVERIFY(editor.pane.textField()->hasFocus());
}

void TestOutlinePopup::aClickJumpsToItsHeading()
{
    Editor editor;
    editor.pane.showOutline();
    QTest::keyClicks(editor.outline()->filterField(), QStringLiteral("last"));
    // Filtering hides rows without removing them, so the fourth heading is still item 3 although
    // it is the one row left to see.
    const QListWidgetItem *last = editor.list()->item(3);
    QTest::mouseClick(editor.list()->viewport(), Qt::LeftButton, {},
                      editor.list()->visualItemRect(last).center());
    QCOMPARE(editor.holder.selection(),
             TextSelection::collapsed(int(post.indexOf(QStringLiteral("### Last")))));
}

void TestOutlinePopup::escapeGivesTheKeyboardBack()
{
    Editor editor;
    editor.pane.showOutline();
    QTest::keyClick(editor.outline()->filterField(), Qt::Key_Escape);
    QVERIFY(!editor.outline()->isVisible());
    QVERIFY(editor.pane.textField()->hasFocus());
    QCOMPARE(editor.holder.selection(), TextSelection::collapsed(0));
}

void TestOutlinePopup::theHeadingHoldingTheCaretIsMarked()
{
    Editor editor;
    // "more" stands under Details and above Setext, so the nearest heading before the caret is row
    // 1.
    editor.holder.setSelection(TextSelection::collapsed(int(post.indexOf(QStringLiteral("more")))));
    editor.pane.showOutline();
    QCOMPARE(editor.list()->currentRow(), 1);
    QVERIFY(editor.list()->currentItem()->font().bold());
    QVERIFY(!editor.list()->item(0)->font().bold());
}

// A long text is read whole on the turn after it came; the outline does not wait for that turn.
void TestOutlinePopup::aLongTextJustPutInListsAllItsHeadings()
{
    Editor editor;
    QString text;
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("## Heading %1\n\nA line under it.\n\n").arg(i);
    // With the caret at the very end, the last of the 10000 headings, row 9999, has to be the
    // current one on this first opening.
    editor.holder.setText(text, TextSelection::collapsed(int(text.size())));
    editor.pane.showOutline();
    QCOMPARE(editor.list()->count(), 10000);
    QCOMPARE(editor.list()->currentRow(), 9999);
}

QTEST_MAIN(TestOutlinePopup)
#include "tst_outline_popup.moc"
