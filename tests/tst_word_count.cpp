/*
 * Checks the count of words and ideographs, the reading time derived from it, and the running
 * count that is kept up to date edit by edit. WordCount::count, which reads a whole text, is first
 * tested against fixed examples and against Qt's character categories. After that it serves as the
 * measure for RunningWordCount, which keeps state between calls and so has to be given each text
 * in turn. The random test uses a fixed seed and repeats the same steps on each run.
 */
#include "edit_fixtures.h"
#include "editor/word_count.h"

#include <QRandomGenerator>
#include <QTest>

class TestWordCount : public QObject
{
    Q_OBJECT

private slots:
    void countsUnitsAndWords_data();
    void countsUnitsAndWords();
    void everyAsciiCharacterIsReadAsUnicodeHasIt();
    void readingTime_data();
    void readingTime();
    void runningCountEqualsAFreshCount_data();
    void runningCountEqualsAFreshCount();
};

// The rules behind the numbers: a run of letters, digits and marks is one unit, each ideograph,
// kana or hangul syllable is a unit by itself, and everything else only separates.
void TestWordCount::countsUnitsAndWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("units");
    QTest::newRow("empty") << QString() << qsizetype(0);
    QTest::newRow("white space only") << QStringLiteral(" \n\t ") << qsizetype(0);
    QTest::newRow("English words") << QStringLiteral("Hello, brave new world!") << qsizetype(4);
    QTest::newRow("a run of letters and digits is one word")
        << QStringLiteral("abc123 x9") << qsizetype(2);
    // The apostrophe ends the run, which leaves "don" and "t".
    QTest::newRow("apostrophe splits a run") << QStringLiteral("don't") << qsizetype(2);
    QTest::newRow("Chinese: each ideograph") << QStringLiteral("我的博客") << qsizetype(4);
    QTest::newRow("Chinese punctuation counts nothing")
        << QStringLiteral("你好，世界。") << qsizetype(4);
    // One for 用, one for Qt, three for 写博客 and one for 2024 make 6.
    QTest::newRow("mixed Chinese and English")
        << QStringLiteral("用 Qt 写博客 2024") << qsizetype(6);
    // Four katakana and five in the second group make 9; the prolonged sound mark counts like a
    // kana.
    QTest::newRow("kana and the prolonged sound mark")
        << QStringLiteral("カタカナ ひらがなー") << qsizetype(9);
    QTest::newRow("hangul syllables") << QStringLiteral("한국어 abc") << qsizetype(4);
    // The ideograph takes two UTF-16 units but counts once, and the "a" right after it begins a
    // word of its own.
    QTest::newRow("ideograph beyond the basic plane")
        << QStringLiteral("\U00020000a") << qsizetype(2);
    QTest::newRow("code") << QStringLiteral("int main() { return 0; }") << qsizetype(4);
    // The words are bold, it, a and b. The underscore separates too, so it does not join "it" to
    // its markup.
    QTest::newRow("Markdown markup is no word")
        << QStringLiteral("## **bold** _it_ [a](b)") << qsizetype(4);
    QTest::newRow("emoji count nothing") << QStringLiteral("😀 ok 🎉") << qsizetype(1);
    // The accent is a character of its own after the "e". Were it a separator, a letter following
    // it would start another word.
    QTest::newRow("combining marks stay in the word")
        << QStringLiteral("cafe\u0301 au lait") << qsizetype(3);
}

void TestWordCount::countsUnitsAndWords()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, units);
    QCOMPARE(WordCount::count(text), units);
    // A new running count given a text without an edit has to read it whole, so it must agree with
    // the plain count from its first update on.
    RunningWordCount running;
    QCOMPARE(running.update(text), units);
}

// ASCII is read without Qt's tables: each character, between two letters and alone, counts as
// its Unicode category says (letters and digits go on a word; nothing else does).
void TestWordCount::everyAsciiCharacterIsReadAsUnicodeHasIt()
{
    // Covers all 128 values, control characters included.
    for (char16_t unit = 0; unit < 0x80; ++unit) {
        const QChar character(unit);
        const bool wordCharacter = character.isLetterOrNumber() || character.isMark();
        QCOMPARE(WordCount::count(QString(character)), qsizetype(wordCharacter ? 1 : 0));
        const QString between = QStringLiteral("a") + character + QStringLiteral("b");
        // A word character joins its neighbours, as in "a1b", which counts 1; anything else parts
        // them, as in "a,b", which counts 2.
        QCOMPARE(WordCount::count(between), qsizetype(wordCharacter ? 1 : 2));
    }
}

// A minute stands for 300 units and a started minute counts in full, so 300 gives 1 and 301 gives
// 2. The result does not go below 1, even for an empty text.
void TestWordCount::readingTime_data()
{
    QTest::addColumn<qsizetype>("units");
    QTest::addColumn<qsizetype>("minutes");
    QTest::newRow("nothing still reads a minute") << qsizetype(0) << qsizetype(1);
    QTest::newRow("one") << qsizetype(1) << qsizetype(1);
    QTest::newRow("exactly 300") << qsizetype(300) << qsizetype(1);
    QTest::newRow("301 starts the second minute") << qsizetype(301) << qsizetype(2);
    QTest::newRow("3000") << qsizetype(3000) << qsizetype(10);
}

void TestWordCount::readingTime()
{
    QFETCH(qsizetype, units);
    QFETCH(qsizetype, minutes);
    QCOMPARE(WordCount::readingMinutes(units), minutes);
}

// The same random test runs in two ways: once the running count has to find out for itself what
// changed, and once it is told, with an edit that may cover more than what really changed.
void TestWordCount::runningCountEqualsAFreshCount_data()
{
    QTest::addColumn<bool>("givenEdit");
    QTest::newRow("edits found") << false;
    QTest::newRow("edits given, wider than the smallest") << true;
}

// Edits land anywhere, inside words, between a surrogate pair's halves and across runs; the
// running count must always equal counting the whole text again.
void TestWordCount::runningCountEqualsAFreshCount()
{
    QFETCH(bool, givenEdit);
    // Chosen so that neighbours can join, split or stand alone: letters, a digit, separators,
    // ideographs, a kana mark, a combining mark, and two characters that take two UTF-16 units
    // each.
    const QString pieces[] = {
        QStringLiteral("a"),          QStringLiteral("b1"),    QStringLiteral(" "),
        QStringLiteral("中"),         QStringLiteral("\n"),    QStringLiteral("é"),
        QStringLiteral("\U00020001"), QStringLiteral("😀"),     QStringLiteral(","),
        QStringLiteral("ー"),         QStringLiteral("\u0301")};
    QRandomGenerator random(20261215);
    RunningWordCount running;
    QString text;
    for (int step = 0; step < 5000; ++step) {
        const QString previous = text;
        // bounded leaves out its upper limit, so the 1 added lets an edit also land at the very
        // end. Positions count UTF-16 units and may fall inside a surrogate pair.
        const qsizetype at = random.bounded(int(text.size() + 1));
        // About one step in three removes 1 to 5 units. A removal reaching past the end is cut
        // short, and one at the very end takes nothing away, so an unchanged text is tried as
        // well.
        if (random.bounded(3) == 0 && !text.isEmpty()) {
            text.remove(at, random.bounded(1, 6));
        } else {
            QString insert;
            // Joins 1 to 3 pieces; the loop draws their number once, when i is set.
            for (int i = random.bounded(1, 4); i > 0; --i)
                insert += pieces[random.bounded(int(std::size(pieces)))];
            text.insert(at, insert);
        }
        // The text from before this step is needed here, since an edit describes the way from the
        // old text to the new one.
        const std::optional<TextEdit> edit =
            givenEdit ? std::optional(widenedEdit(previous, text, random)) : std::nullopt;
        // The same object goes through all 5000 steps, so a slip in one update would carry over
        // into those after it. Comparing at each step stops at the first one.
        QCOMPARE(running.update(text, edit), WordCount::count(text));
    }
}

QTEST_GUILESS_MAIN(TestWordCount)
#include "tst_word_count.moc"
