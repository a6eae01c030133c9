/*
 * Checks three pure functions that describe a text change as one replaced range: one finds the
 * range from two texts, one widens a range so that it does not split a surrogate pair, and one
 * tells whether a range accounts for the step from one text to another. Each check is a table of
 * rows and a body that runs once for each row. The first body also feeds its expected edit to the
 * third function, so the two must agree on what an edit means. No widget or shared state is
 * involved.
 */
#include "base/text_edit.h"
#include "edit_fixtures.h"

#include <QTest>

// QTest runs the private slots as tests and pairs each with its table by the _data suffix, so
// renaming one without the other breaks the pair.
class TestTextEdit : public QObject
{
    Q_OBJECT

private slots:
    void findsTheSmallestEdit_data();
    void findsTheSmallestEdit();
    void keepsSurrogatePairsWhole_data();
    void keepsSurrogatePairsWhole();
    void tellsWhetherAnEditTurnsOneTextIntoTheOther_data();
    void tellsWhetherAnEditTurnsOneTextIntoTheOther();
};

void TestTextEdit::findsTheSmallestEdit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The three numbers are UTF-16 offsets: where the change starts, where the replaced part ends
    // in the old text, and where its replacement ends in the new one.
    QTest::addColumn<TextEdit>("edit");
    QTest::newRow("equal texts: nothing") << "abc"
                                          << "abc" << TextEdit{3, 3, 3};
    QTest::newRow("both empty") << ""
                                << "" << TextEdit{};
    QTest::newRow("typed at the start") << "abc"
                                        << "xabc" << TextEdit{0, 0, 1};
    QTest::newRow("typed in the middle") << "abc"
                                         << "abxc" << TextEdit{2, 2, 3};
    QTest::newRow("typed at the end") << "abc"
                                      << "abcx" << TextEdit{3, 3, 4};
    QTest::newRow("removed") << "abcd"
                             << "ad" << TextEdit{1, 3, 1};
    QTest::newRow("replaced") << "abcd"
                              << "aXYd" << TextEdit{1, 3, 3};
    // Several places would explain the extra letter; the common start is matched first, so both
    // old letters count as kept and the insertion falls at 2.
    QTest::newRow("a repeated letter is taken at the end") << "aa"
                                                           << "aaa" << TextEdit{2, 2, 3};
    QTest::newRow("past a block of equal text")
        << QString(3000, u'a') + "b" + QString(3000, u'c')
        << QString(3000, u'a') + "X" + QString(3000, u'c') << TextEdit{3000, 3001, 3001};
    // Both emoji share the high half at 1 and differ only at 2, so a unit-by-unit comparison would
    // give {2, 3, 3}; the start steps back to 1.
    QTest::newRow("a pair's low half changed") << "a😀b"
                                               << "a😁b" << TextEdit{1, 3, 3};
    // Here the low halves are equal, so the common end would stop inside the pair and give {1, 2,
    // 2}; both ends move on by one.
    QTest::newRow("a pair's high half changed") << "a\U0001F600b"
                                                << "a\U0002F600b" << TextEdit{1, 3, 3};
}

void TestTextEdit::findsTheSmallestEdit()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(TextEdit, edit);
    QCOMPARE(findEdit(before, after), edit);
    QVERIFY(editTurns(edit, before, after));
}

// A widget may tell of an edit that begins or ends between a pair's halves (a pair typed one
// half at a time); what follows converts the texts around the edit to UTF-8 on their own.
void TestTextEdit::keepsSurrogatePairsWhole_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<TextEdit>("edit");
    QTest::addColumn<TextEdit>("kept");
    const QString pair = QStringLiteral("😀");
    QTest::newRow("after a high half")
        << "a" + pair.first(1) << TextEdit{2, 2, 3} << TextEdit{1, 2, 3};
    QTest::newRow("before a low half")
        << pair.last(1) + "b" << TextEdit{0, 0, 1} << TextEdit{0, 1, 2};
    // Offset 2 lies between the halves, so the start drops to 1 and both ends rise by one, which
    // keeps the length difference at 1.
    QTest::newRow("inside a pair") << "a" + pair + "b" << TextEdit{2, 2, 3} << TextEdit{1, 3, 4};
    QTest::newRow("beside whole pairs")
        << pair + "x" + pair << TextEdit{2, 3, 4} << TextEdit{2, 3, 4};
    // Offset 2 splits the pair here too, but an empty edit must not grow into a replacement.
    QTest::newRow("nothing changed stays nothing")
        << "a" + pair << TextEdit{2, 2, 2} << TextEdit{2, 2, 2};
}

void TestTextEdit::keepsSurrogatePairsWhole()
{
    QFETCH(QString, before);
    QFETCH(TextEdit, edit);
    QFETCH(TextEdit, kept);
    QCOMPARE(keepingSurrogatePairs(edit, before), kept);
}

// The check a debug build makes of every edit a widget hands its holder.
void TestTextEdit::tellsWhetherAnEditTurnsOneTextIntoTheOther_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<TextEdit>("edit");
    QTest::addColumn<bool>("turns");
    QTest::newRow("the smallest edit") << "hello"
                                       << "hexllo" << TextEdit{2, 2, 3} << true;
    QTest::newRow("a wider edit, text put back") << "hello"
                                                 << "hexllo" << TextEdit{0, 5, 6} << true;
    QTest::newRow("the same text at another place") << "hello"
                                                    << "hexllo" << TextEdit{3, 3, 4} << false;
    QTest::newRow("too little removed") << "hello"
                                        << "hexo" << TextEdit{2, 3, 3} << false;
    // The lengths agree (5 - 1 + 2 = 6), so it is the old end, 6 in a text of 5, that rules this
    // out.
    QTest::newRow("past the end") << "hello"
                                  << "hellox" << TextEdit{5, 6, 7} << false;
    QTest::newRow("lengths that do not add up") << "hello"
                                                << "hellox" << TextEdit{5, 5, 5} << false;
    // Both texts have five letters, so only comparing the text outside the edit shows the
    // difference.
    QTest::newRow("nothing, though the text changed") << "hello"
                                                      << "jello" << TextEdit{} << false;
    QTest::newRow("nothing, and nothing changed") << "hello"
                                                  << "hello" << TextEdit{} << true;
    QTest::newRow("a negative start") << "hello"
                                      << "hello" << TextEdit{-1, 0, 0} << false;
}

void TestTextEdit::tellsWhetherAnEditTurnsOneTextIntoTheOther()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(TextEdit, edit);
    QFETCH(bool, turns);
    QCOMPARE(editTurns(edit, before, after), turns);
}

// A core application is enough, as only strings are handled; no display is needed.
QTEST_GUILESS_MAIN(TestTextEdit)
#include "tst_text_edit.moc"
