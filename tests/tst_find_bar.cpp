/*
 * Checks searching and replacing through a FindBar that works on a TextField and the TextHolder
 * behind it. Searches answer later, through the searched signal, so a test waits for that before
 * it reads matches, while stepping and replacing are checked right after the call. Results are
 * read from the holder's text and selection, from the bar's count, and from the field's cursor and
 * extra selections, so the tests also show that holder and field agree.
 */
#include "editor/find_bar.h"
#include "editor/text_finder.h"
#include "ui/text_field.h"
#include "ui/text_holder.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The find bar over a field, as the editor lays them out.
struct Editor {
    // The order of these members matters: the field needs the holder, and the bar needs all three
    // above it. On the way out the window goes before the holder, and takes the field and the bar
    // with it as its children.
    TextHolder holder;
    QWidget window;
    TextField *field = new TextField(&holder);
    FindBar *bar = new FindBar(field, &holder, &window);

    explicit Editor(const QString &text)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        // Adding the field to the layout also makes it a child of the window. It was made without
        // a parent.
        layout->addWidget(field);
        window.resize(600, 400);
        window.show();
        holder.setText(text);
    }

    // Opens the bar, types the needle and waits for the answer.
    void find(const QString &needle, bool replacing = false)
    {
        bar->open(replacing);
        // The spy stands before the needle is set, so an early answer is not missed, and after
        // open(), so a signal sent during that call is not taken for the answer.
        QSignalSpy searched(bar, &FindBar::searched);
        bar->findField()->setText(needle);
        // A failed QVERIFY returns from this helper only. The test is marked as failed, but the
        // caller goes on to its next line.
        QVERIFY(searched.wait(5000));
    }
    // selectedText() gives a line break as U+2029, so this compares simply only for selections
    // within one line.
    [[nodiscard]] QString selected() const { return field->textCursor().selectedText(); }
};

} // namespace

class TestFindBar : public QObject
{
    Q_OBJECT

private slots:
    void findsEveryMatch_data();
    void findsEveryMatch();
    void nextAndPreviousGoRound();
    void enterShiftEnterAndF3();
    void caseToggle();
    void replaceOneThenNext();
    void replaceAllIsOneStepAndOneChange_data();
    void replaceAllIsOneStepAndOneChange();
    void replaceAllOfOneCharacterInAMegabyte();
    void escapeClosesAndGivesTheKeyboardBack();
    void matchesFollowTheText();
    void onlyVisibleMatchesAreMarked();
    void matchesPastAHiddenRunLandWhereTheyStand();
};

void TestFindBar::findsEveryMatch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QList<qsizetype>>("matches");
    QTest::newRow("several") << "a cat, a Cat, a cat"
                             << "cat" << QList<qsizetype>{2, 9, 16};
    // The search goes on after the end of a match, so the pair starting at 1 is passed over.
    QTest::newRow("not overlapping") << "aaaa"
                                     << "aa" << QList<qsizetype>{0, 2};
    QTest::newRow("empty needle") << "text"
                                  << "" << QList<qsizetype>{};
    QTest::newRow("needle longer than the text") << "ab"
                                                 << "abc" << QList<qsizetype>{};
    // The text does hold this needle, and still nothing is found: matches lie within one line.
    QTest::newRow("needle with a line break") << "a\nb"
                                              << "a\nb" << QList<qsizetype>{};
    QTest::newRow("none") << "text"
                          << "z" << QList<qsizetype>{};
    QTest::newRow("Chinese") << "中文和中文"
                             << "中文" << QList<qsizetype>{0, 3};
}

void TestFindBar::findsEveryMatch()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(QList<qsizetype>, matches);
    // The finder is asked directly first, then through the bar, so a failure tells which of the
    // two is wrong.
    QCOMPARE(TextFinder::findAll(text, needle, Qt::CaseInsensitive), matches);
    Editor editor(text);
    editor.find(needle);
    QCOMPARE(editor.bar->matches(), matches);
    // Searching alone makes no match the current one, hence the 0 before the total.
    QCOMPARE(editor.bar->countText(), QStringLiteral("0 / %1").arg(matches.size()));
}

// The matches start at 0, 8 and 16. Stepping past either end goes on from the other.
void TestFindBar::nextAndPreviousGoRound()
{
    Editor editor(QStringLiteral("one two one two one"));
    editor.find(QStringLiteral("one"));
    editor.bar->findNext();
    QCOMPARE(editor.holder.selection(), (TextSelection{0, 3}));
    QCOMPARE(editor.bar->countText(), QStringLiteral("1 / 3"));
    editor.bar->findNext();
    editor.bar->findNext();
    QCOMPARE(editor.holder.selection(), (TextSelection{16, 19}));
    QCOMPARE(editor.bar->countText(), QStringLiteral("3 / 3"));
    editor.bar->findNext();
    QCOMPARE(editor.holder.selection(), (TextSelection{0, 3}));
    editor.bar->findPrevious();
    QCOMPARE(editor.holder.selection(), (TextSelection{16, 19}));
    // The keyboard stays in the bar.
    QCOMPARE(QApplication::focusWidget(), editor.bar->findField());
}

void TestFindBar::enterShiftEnterAndF3()
{
    Editor editor(QStringLiteral("x1 x2 x3"));
    editor.find(QStringLiteral("x"));
    QTest::keyClick(editor.bar->findField(), Qt::Key_Return);
    QCOMPARE(editor.holder.selection().start(), 0);
    QTest::keyClick(editor.bar->findField(), Qt::Key_Return);
    QCOMPARE(editor.holder.selection().start(), 3);
    // The matches start at 0, 3 and 6. Shift turns the direction of Enter, and of F3 below.
    QTest::keyClick(editor.bar->findField(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(editor.holder.selection().start(), 0);
    QTest::keyClick(editor.bar->findField(), Qt::Key_F3);
    QCOMPARE(editor.holder.selection().start(), 3);
    QTest::keyClick(editor.bar->findField(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(editor.holder.selection().start(), 0);
}

void TestFindBar::caseToggle()
{
    Editor editor(QStringLiteral("Word word WORD"));
    editor.find(QStringLiteral("word"));
    QCOMPARE(editor.bar->matches().size(), 3);
    // The click starts a new search, so the spy has to be listening before it.
    QSignalSpy searched(editor.bar, &FindBar::searched);
    QTest::mouseClick(editor.bar->caseToggle(), Qt::LeftButton);
    QVERIFY(searched.wait(5000));
    QCOMPARE(editor.bar->matches(), (QList<qsizetype>{5}));
}

void TestFindBar::replaceOneThenNext()
{
    Editor editor(QStringLiteral("cat cat cat"));
    editor.find(QStringLiteral("cat"), true);
    editor.bar->replaceField()->setText(QStringLiteral("dog"));
    // The first press only selects a match; each next one replaces it and selects the next.
    editor.bar->replaceCurrent();
    QCOMPARE(editor.holder.text(), QStringLiteral("cat cat cat"));
    QCOMPARE(editor.selected(), QStringLiteral("cat"));
    editor.bar->replaceCurrent();
    // Replacing moves the selection straight on to the next match, 4 to 7, so the following press
    // can replace again.
    QCOMPARE(editor.holder.text(), QStringLiteral("dog cat cat"));
    QCOMPARE(editor.holder.selection(), (TextSelection{4, 7}));
    editor.bar->replaceCurrent();
    QCOMPARE(editor.holder.text(), QStringLiteral("dog dog cat"));
    editor.bar->replaceCurrent();
    QCOMPARE(editor.holder.text(), QStringLiteral("dog dog dog"));
    // With no match left to go round to, the caret stays behind the last replacement, at the end
    // of the 11 characters.
    QCOMPARE(editor.holder.selection(), TextSelection::collapsed(11));
}

void TestFindBar::replaceAllIsOneStepAndOneChange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");
    // Each replacement is 2 longer than its match, so the second one, at 3 in the old text, lands
    // at 5 in the new.
    QTest::newRow("longer") << "a-b-c"
                            << "-"
                            << " + "
                            << "a + b + c";
    QTest::newRow("shorter") << "foo bar foo"
                             << "foo"
                             << "x"
                             << "x bar x";
    QTest::newRow("by nothing") << "a, b, c"
                                << ", "
                                << ""
                                << "abc";
    QTest::newRow("no match changes nothing") << "abc"
                                              << "z"
                                              << "y"
                                              << "abc";
    QTest::newRow("any case") << "Go go GO"
                              << "go"
                              << "stop"
                              << "stop stop stop";
}

void TestFindBar::replaceAllIsOneStepAndOneChange()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    Editor editor(text);
    editor.find(needle, true);
    editor.bar->replaceField()->setText(replacement);
    // Counts the holder's signals from here on: all replacements together must reach its listeners
    // as one change, and a search without matches as none.
    int changes = 0;
    connect(&editor.holder, &TextHolder::changed, this, [&] { ++changes; });
    editor.bar->replaceAll();
    QCOMPARE(editor.holder.text(), expected);
    QCOMPARE(changes, text == expected ? 0 : 1);
    if (text == expected)
        return;
    // One undo has to bring back the whole old text, however many matches were replaced.
    editor.field->undo();
    QCOMPARE(editor.holder.text(), text);
}

void TestFindBar::replaceAllOfOneCharacterInAMegabyte()
{
    QString text;
    // Lines of 27 characters, two of them an e, give 19,419 lines and 38,838 replacements. The
    // size counts characters, and QString keeps each of these in two bytes.
    while (text.size() < 512 * 1024)
        text += QStringLiteral("a line of text, with words\n");
    Editor editor(text);
    editor.find(QStringLiteral("e"), true);
    // The search ignores case, so the replacement is itself a match. Looking again at what was
    // just put in would never come to an end.
    editor.bar->replaceField()->setText(QStringLiteral("E"));
    editor.bar->replaceAll();
    QVERIFY(!editor.holder.text().contains(QLatin1Char('e')));
    QCOMPARE(editor.holder.text().size(), text.size());
    editor.field->undo();
    QCOMPARE(editor.holder.text(), text);
}

void TestFindBar::escapeClosesAndGivesTheKeyboardBack()
{
    Editor editor(QStringLiteral("text"));
    // QApplication::focusWidget() answers only for the active window, so the focus check below
    // needs this one to be active.
    QApplication::setActiveWindow(&editor.window);
    editor.find(QStringLiteral("t"));
    QTest::keyClick(editor.bar->findField(), Qt::Key_Escape);
    QVERIFY(!editor.bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), editor.field);
    // Closing the bar must also take its marks off the field.
    QVERIFY(editor.field->extraSelections().isEmpty());
}

void TestFindBar::matchesFollowTheText()
{
    Editor editor(QStringLiteral("a b"));
    editor.find(QStringLiteral("b"));
    QCOMPARE(editor.bar->matches().size(), 1);
    QSignalSpy searched(editor.bar, &FindBar::searched);
    // The text is changed from outside the bar, and no needle is typed again: the bar has to
    // search anew by itself.
    editor.holder.setValue({QStringLiteral("b a b"), TextSelection::collapsed(0), {}});
    QVERIFY(searched.wait(5000));
    QCOMPARE(editor.bar->matches(), (QList<qsizetype>{0, 4}));
}

void TestFindBar::onlyVisibleMatchesAreMarked()
{
    QString text;
    for (int line = 0; line < 5000; ++line)
        text += QStringLiteral("match on line %1\n").arg(line);
    Editor editor(text);
    editor.find(QStringLiteral("match"));
    // All 5000 matches are known to the bar, but only those in the 400 pixel high window may
    // become extra selections, which keeps the marking cheap in long texts.
    QCOMPARE(editor.bar->matches().size(), 5000);
    const qsizetype marked = editor.field->extraSelections().size();
    QVERIFY(marked > 0);
    QVERIFY(marked < 100);
}

// The editor shows a long run without a place to break by its head (its document holds less
// than the text): matches after it are marked, selected and replaced where they stand.
void TestFindBar::matchesPastAHiddenRunLandWhereTheyStand()
{
    // The run is 10,000 characters without a break, so the matches start at 0, 10005 and 10009 in
    // the text, while the last two stand earlier in the field's document.
    const QString run = QStringLiteral("abcdefghij").repeated(1000);
    Editor editor(QStringLiteral("cat ") + run + QStringLiteral(" cat cat"));
    editor.find(QStringLiteral("cat"), true);
    QCOMPARE(editor.bar->matches().size(), 3);
    // A mark placed by its text offset, without translating it for the hidden part, would cover
    // other characters or none.
    for (const QTextEdit::ExtraSelection &mark : editor.field->extraSelections())
        QCOMPARE(mark.cursor.selectedText(), QStringLiteral("cat"));
    editor.bar->replaceField()->setText(QStringLiteral("dog"));
    // The first press selects the match at 0, the second replaces it and selects the one past the
    // run, and the third replaces that and selects the last.
    editor.bar->replaceCurrent();
    editor.bar->replaceCurrent();
    QCOMPARE(editor.selected(), QStringLiteral("cat"));
    editor.bar->replaceCurrent();
    QCOMPARE(editor.holder.text(), QStringLiteral("dog ") + run + QStringLiteral(" dog cat"));
    QCOMPARE(editor.selected(), QStringLiteral("cat"));
}

QTEST_MAIN(TestFindBar)
#include "tst_find_bar.moc"
