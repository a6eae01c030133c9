/*
 * Checks a scanner that walks through a text by matching literals or patterns exactly where it
 * stands. A successful scan moves the position past the match and records it for lastMatch(); a
 * failed one changes neither. A pattern is a callable that gets the text and a position and
 * returns the length it matched, or nothing. The character classes that such patterns build on are
 * checked against a table of single UTF-16 units.
 */
#include "markdown/string_scanner.h"

#include <QTest>

#include <stdexcept>

namespace {

// `\d+`, the smallest pattern that shows anchoring: it would match further on, but must not.
std::optional<qsizetype> digitRun(QStringView text, qsizetype at)
{
    // The result is a length and not an end position: in `x12y345` from 1, the loop stops at 3 and
    // the function returns 2.
    qsizetype end = at;
    while (end < text.size() && EcmaClass::isDigit(text[end].unicode()))
        ++end;
    // No digits must give nullopt and not 0, because a length of 0 counts as a successful empty
    // match.
    return end > at ? std::optional(end - at) : std::nullopt;
}

} // namespace

class TestStringScanner : public QObject
{
    Q_OBJECT

private slots:
    void startsAtTheBeginning();
    void scansALiteralAnchoredAtThePosition_data();
    void scansALiteralAnchoredAtThePosition();
    void scansAPatternAnchoredAtThePosition();
    void failedScanLeavesPositionAndLastMatch();
    void emptyMatchSucceedsWithoutMoving();
    void lastMatchBeforeAnySuccessIsAnError();
    void patternRunningPastTheEndIsAnError();
    void ecmaScriptClasses_data();
    void ecmaScriptClasses();
};

void TestStringScanner::startsAtTheBeginning()
{
    const StringScanner scanner(QStringLiteral("ab"));
    QCOMPARE(scanner.position(), 0);
    QVERIFY(!scanner.isDone());
    // An empty text is done before any scan, so a loop that runs until isDone() does not enter its
    // body.
    QVERIFY(StringScanner(QString()).isDone());
}

void TestStringScanner::scansALiteralAnchoredAtThePosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<bool>("matches");

    QTest::newRow("prefix") << "//note"
                            << "//" << true;
    QTest::newRow("whole text") << "#"
                                << "#" << true;
    // A search would find `//` at 1; an anchored scan must not skip the `a` to reach it.
    QTest::newRow("found only further on") << "a//"
                                           << "//" << false;
    QTest::newRow("longer than the text") << "/"
                                          << "//" << false;
    QTest::newRow("case matters") << "Abc"
                                  << "abc" << false;
}

void TestStringScanner::scansALiteralAnchoredAtThePosition()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QFETCH(bool, matches);

    StringScanner scanner(text);
    QCOMPARE(scanner.scan(literal), matches);
    // A failed scan must leave the position at 0, including when the text is a mere beginning of
    // the literal, as with `/` against `//`.
    QCOMPARE(scanner.position(), matches ? literal.size() : 0);
    // The scanner is new, so after a failed scan there is no match to ask for and lastMatch()
    // would throw.
    if (matches) {
        QCOMPARE(scanner.lastMatch().start, 0);
        QCOMPARE(scanner.lastMatch().end, literal.size());
        QCOMPARE(scanner.lastMatch().text, literal);
    }
}

void TestStringScanner::scansAPatternAnchoredAtThePosition()
{
    StringScanner scanner(QStringLiteral("x12y345"));
    // There are digits further on, but an `x` stands at position 0, so the pattern fails until the
    // literal has been consumed.
    QVERIFY(!scanner.scan(digitRun));
    QVERIFY(scanner.scan(u"x"));
    QVERIFY(scanner.scan(digitRun));
    // Positions count from the start of the whole text, with the end exclusive: `12` covers 1 to
    // 3.
    QCOMPARE(scanner.lastMatch().start, 1);
    QCOMPARE(scanner.lastMatch().end, 3);
    QCOMPARE(scanner.lastMatch().text, u"12");
    QVERIFY(scanner.scan(u"y"));
    QVERIFY(scanner.scan(digitRun));
    QCOMPARE(scanner.lastMatch().text, u"345");
    QVERIFY(scanner.isDone());
}

void TestStringScanner::failedScanLeavesPositionAndLastMatch()
{
    StringScanner scanner(QStringLiteral("12ab"));
    QVERIFY(scanner.scan(digitRun));
    // The first scan took both digits, so position 2 holds `a`. The pattern fails there, and so
    // does the literal `b`, which stands at 3.
    QVERIFY(!scanner.scan(digitRun));
    QVERIFY(!scanner.scan(u"b"));
    QCOMPARE(scanner.position(), 2);
    QCOMPARE(scanner.lastMatch().text, u"12");
}

void TestStringScanner::emptyMatchSucceedsWithoutMoving()
{
    StringScanner scanner(QStringLiteral("ab"));
    // An empty match is a success that makes no progress, so a caller looping until isDone() must
    // not rely on a pattern that can match nothing.
    QVERIFY(scanner.scan(u""));
    QCOMPARE(scanner.position(), 0);
    QCOMPARE(scanner.lastMatch().start, 0);
    QCOMPARE(scanner.lastMatch().end, 0);
    QVERIFY(scanner.lastMatch().text.isEmpty());
}

void TestStringScanner::lastMatchBeforeAnySuccessIsAnError()
{
    StringScanner scanner(QStringLiteral("ab"));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)scanner.lastMatch());
    // A failed scan records nothing, so lastMatch() must still throw after it.
    QVERIFY(!scanner.scan(u"b"));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)scanner.lastMatch());
}

void TestStringScanner::patternRunningPastTheEndIsAnError()
{
    StringScanner scanner(QStringLiteral("ab"));
    // Both patterns ignore the text and claim impossible lengths: 3 runs past a text of two units,
    // and -1 would move the position backwards.
    const auto tooLong = [](QStringView, qsizetype) { return std::optional<qsizetype>(3); };
    const auto negative = [](QStringView, qsizetype) { return std::optional<qsizetype>(-1); };
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, scanner.scan(tooLong));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, scanner.scan(negative));
    // The length has to be checked before the position moves, so that a scanner is still usable
    // after the exception.
    QCOMPARE(scanner.position(), 0);
}

void TestStringScanner::ecmaScriptClasses_data()
{
    QTest::addColumn<char16_t>("unit");
    QTest::addColumn<bool>("lineTerminator");
    QTest::addColumn<bool>("space");
    QTest::addColumn<bool>("word");
    QTest::addColumn<bool>("digit");

    // The typed parameters make every value match its column: QTest checks the type of streamed
    // data, and a plain 0x2028 would go in as an int.
    const auto row = [](const char *name, char16_t unit, bool lineTerminator, bool space, bool word,
                        bool digit) {
        QTest::newRow(name) << unit << lineTerminator << space << word << digit;
    };
    // The four line terminators are also spaces, so the two classes overlap and a pattern for
    // spaces can cross a line end.
    row("line feed", u'\n', true, true, false, false);
    row("carriage return", u'\r', true, true, false, false);
    row("line separator U+2028", 0x2028, true, true, false, false);
    row("paragraph separator U+2029", 0x2029, true, true, false, false);
    row("tab", u'\t', false, true, false, false);
    row("vertical tab", u'\v', false, true, false, false);
    row("form feed", u'\f', false, true, false, false);
    row("space", u' ', false, true, false, false);
    row("no-break space U+00A0", 0x00A0, false, true, false, false);
    row("ogham space U+1680", 0x1680, false, true, false, false);
    row("en quad U+2000", 0x2000, false, true, false, false);
    row("hair space U+200A", 0x200A, false, true, false, false);
    row("narrow no-break space U+202F", 0x202F, false, true, false, false);
    row("math space U+205F", 0x205F, false, true, false, false);
    row("ideographic space U+3000", 0x3000, false, true, false, false);
    row("byte-order mark U+FEFF", 0xFEFF, false, true, false, false);
    // Unicode counts U+0085 as white space but ECMAScript's `\s` does not, so a general Unicode
    // test for spaces would fail this row.
    row("next line U+0085 is no space", 0x0085, false, false, false, false);
    row("mongolian vowel separator U+180E is no space", 0x180E, false, false, false, false);
    row("zero-width space U+200B is no space", 0x200B, false, false, false, false);
    row("digit 0", u'0', false, false, true, true);
    row("digit 9", u'9', false, false, true, true);
    row("underscore", u'_', false, false, true, false);
    row("letter a", u'a', false, false, true, false);
    row("letter Z", u'Z', false, false, true, false);
    // `\w` and `\d` cover ASCII only here, which rules out `é`, the fullwidth digit and the
    // ideograph although Unicode sees letters or digits in them.
    row("accented letter", u'é', false, false, false, false);
    row("fullwidth digit", 0xFF11, false, false, false, false);
    row("ideograph", u'中', false, false, false, false);
    row("dollar", u'$', false, false, false, false);
}

void TestStringScanner::ecmaScriptClasses()
{
    QFETCH(char16_t, unit);
    QFETCH(bool, lineTerminator);
    QFETCH(bool, space);
    QFETCH(bool, word);
    QFETCH(bool, digit);

    QCOMPARE(EcmaClass::isLineTerminator(unit), lineTerminator);
    // The dot has no column of its own because it matches exactly the units that are not line
    // terminators.
    QCOMPARE(EcmaClass::isDot(unit), !lineTerminator);
    QCOMPARE(EcmaClass::isSpace(unit), space);
    QCOMPARE(EcmaClass::isWord(unit), word);
    QCOMPARE(EcmaClass::isDigit(unit), digit);
}

QTEST_GUILESS_MAIN(TestStringScanner)
#include "tst_string_scanner.moc"
