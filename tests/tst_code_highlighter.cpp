/*
 * Checks CodeHighlighter from two sides: against tables of code with the expected runs, and
 * against a second implementation of the rules in regular expressions, which is also compared on
 * 4000 random texts. observe() flattens the StyledRun tree from format() into Runs,
 * referenceRuns() derives the same list from the text alone, and describe() makes both printable.
 * Further tests cover angle bracket references, the style set, the word lists and an allocation
 * failure, provoked through a replaced global operator new.
 */
#include "markdown/code_highlighter.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>

// Allocation failure on demand: while armed, the first allocation of at least that many bytes
// throws std::bad_alloc, and the trap disarms itself. Lets a test provoke a real failure in the
// middle of a scan.
namespace {
// The threshold in bytes, with 0 meaning disarmed. It is shared by the whole process, so while it
// is set an allocation from anywhere can spring the trap.
std::size_t failAllocationsFrom = 0;
} // namespace

// Replaces the allocator of the whole test program. The two deletes below belong with it: memory
// taken from malloc has to go back through free.
void *operator new(std::size_t size)
{
    if (failAllocationsFrom != 0 && size >= failAllocationsFrom) {
        // Disarming comes before the throw, so that code handling the exception can allocate
        // again, and so that a test can tell from the 0 that the trap fired.
        failAllocationsFrom = 0;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like exhausted memory here, while operator new
    // must return a real pointer even for zero bytes.
    if (void *memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

// The sized form, which the compiler may call when it knows the object's size. free does not need
// the size.
void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

// One run of a highlighted block as the user sees it: its text and its category's name, "" for
// plain text between the recognised ranges, "base" for a block shown unhighlighted.
struct Run {
    QString text;
    QString category;
    bool operator==(const Run &) const = default;
};
using Runs = QList<Run>;

QString escaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// Joins the runs into one line, such as «x » punctuation«=» for a plain run and an operator.
// Comparing these lines makes a mismatch show both complete lists, and an empty run still appears
// as a pair of quotes.
QString describe(const Runs &runs)
{
    QStringList parts;
    for (const Run &run : runs)
        parts << QStringLiteral("%1«%2»").arg(run.category, escaped(run.text));
    return parts.join(QLatin1Char(' '));
}

// A text that makes a span at once and needs a large span list.
QString manyPunctuationSpans()
{
    // The spaces keep the 3000 operators from merging into one span. The text itself is 6000
    // units, or 12000 bytes, and so stays well below the trap's 64 KiB.
    return QStringLiteral("= ").repeated(3000);
}

} // namespace

using namespace Qt::StringLiterals;

class TestCodeHighlighter : public QObject
{
    Q_OBJECT

private slots:
    void highlightsCode_data();
    void highlightsCode();
    void buildsTheStyledRunTree();
    void highlighterTurnsBackAngleBracketReferences_data();
    void highlighterTurnsBackAngleBracketReferences();
    void turningBackAgreesWithReplacingInTurn();
    void caughtFailureStopsTheScan();
    void agreesWithTheRulesAsRegularExpressions();
    void defaultStyleSetsOnlyColours_data();
    void defaultStyleSetsOnlyColours();
    void defaultStyleGivesEqualSetsEachTime();
    void spanStyleComesFromItsCategory_data();
    void spanStyleComesFromItsCategory();
    void givenStyleSetIsUsed();
    void categoryTextForm_data();
    void categoryTextForm();
    void wordLists();
    void firstLetterIsUpperCase_data();
    void firstLetterIsUpperCase();

private:
    using Type = CodeHighlighter::HighlightType;
    using Span = CodeHighlighter::HighlightSpan;

    static QString categoryName(Type type);
    // The result goes through a reference because QVERIFY and QCOMPARE leave the function with a
    // plain return, which needs a void function. Callers must ask currentTestFailed() before using
    // the runs.
    static void observe(const QString &source, Runs &runs);
    static Runs referenceRuns(const QString &source);
    static QString referenceCategory(const QString &word);
    static QString randomCode(QRandomGenerator &random);
};

// Cuts the prefix off the text form, so "_HighlightType.klass" becomes "klass", the spelling used
// by the tables and by referenceRuns().
QString TestCodeHighlighter::categoryName(Type type)
{
    return CodeHighlighter::toString(type).sliced(QStringLiteral("_HighlightType.").size());
}

// What the highlighter shows for `source`, read off the styled run tree; the category of a
// styled run comes from the span it was built from, whose style it must carry.
void TestCodeHighlighter::observe(const QString &source, Runs &runs)
{
    // A named object rather than a temporary, because its m_spans are read after format() has
    // returned.
    CodeHighlighter highlighter;
    const StyledRun root = highlighter.format(source);
    const CodeHighlighterStyle style = CodeHighlighterStyle::defaultStyle();
    QVERIFY(root.style());
    QCOMPARE(*root.style(), style.baseStyle);
    // Text on the root itself means the highlighter gave up: the whole block is shown in the base
    // style and there are no children to walk.
    if (const std::optional<QStringView> text = root.text()) {
        QVERIFY(root.children().empty());
        runs = {{text->toString(), QStringLiteral("base")}};
        return;
    }
    runs.clear();
    qint64 offset = 0;
    // Spans and children are walked in step: a styled child uses up one span, a plain child none.
    auto span = highlighter.m_spans.cbegin();
    for (const StyledRunView &child : root.children()) {
        const std::optional<QStringView> text = child.text();
        QVERIFY(text);
        QVERIFY(child.children().empty());
        const qint64 length = text->size();
        if (!child.style()) {
            runs.append({text->toString(), QString()});
        } else {
            QVERIFY(span != highlighter.m_spans.cend());
            // offset is the total length of the children before this one, so the span must cover
            // exactly the child's place in the source. An empty span passes with start equal to
            // end.
            QCOMPARE(span->start, offset);
            QCOMPARE(span->end, offset + length);
            QCOMPARE(*child.style(), span->textStyle(style));
            runs.append({text->toString(), categoryName(span->type)});
            ++span;
        }
        offset += length;
    }
    // No span may be left without a run, and the lengths must add up to the source, so that no
    // text is lost or shown twice.
    QVERIFY(span == highlighter.m_spans.cend());
    QCOMPARE(offset, source.size());
}

void TestCodeHighlighter::highlightsCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<Runs>("runs");

    const QString plain;
    const QString base = QStringLiteral("base");
    const QString comment = QStringLiteral("comment");
    const QString string = QStringLiteral("string");
    const QString number = QStringLiteral("number");
    const QString punctuation = QStringLiteral("punctuation");
    const QString keyword = QStringLiteral("keyword");
    const QString klass = QStringLiteral("klass");
    const QString constant = QStringLiteral("constant");
    const auto row = [](const char *name, const QString &code, const Runs &runs) {
        QTest::newRow(name) << code << runs;
    };
    // For code on which the scan stalls before it has recorded a span: the result is the whole
    // text as a single base run.
    const auto unhighlighted = [&](const char *name, const QString &code) {
        row(name, code, {{code, base}});
    };
    const auto whole = [&](const char *name, const QString &code, const QString &category) {
        row(name, code, {{code, category}});
    };

    row("empty block: no runs at all", "", {});
    row("white space only: one plain run", " \t\n", {{" \t\n", plain}});
    // The word x has no category and leaves no span, so it shares one plain run with the space
    // behind it.
    row("unknown word and operators", "x = 1;",
        {{"x ", plain}, {"=", punctuation}, {" ", plain}, {"1", number}, {";", punctuation}});
    // The operators are matched one at a time as [2, 3) and [3, 4), then joined into [2, 4)
    // because they touch and have the same category.
    row("touching operators merge", "a == b", {{"a ", plain}, {"==", punctuation}, {" b", plain}});
    whole("every operator character", "[]{}().!=<>&|?+-*/%^~;:,", punctuation);

    // The match is greedy, so the x between the two comments becomes part of a single one.
    whole("block comment runs to the last closer", "/* a */ x /* b */", comment);
    whole("block comment across lines", "/* a\n b */", comment);
    whole("empty block comment", "/**/", comment);
    // The closer needs a star of its own. Without one, the three characters fall through to the
    // operator rule and merge.
    row("opening star cannot close", "/*/", {{"/*/", punctuation}});
    row("unclosed block comment is punctuation", "/* open",
        {{"/*", punctuation}, {" open", plain}});
    // The comment body accepts a line feed but not a carriage return, so the closer is out of
    // reach and both markers become operators.
    row("carriage return cuts a block comment", "/* a\r */",
        {{"/*", punctuation}, {" a\r ", plain}, {"*/", punctuation}});
    row("block comment ends at the last closer before a carriage return", "/* a */ b */\r */",
        {{"/* a */ b */", comment}, {"\r ", plain}, {"*/", punctuation}});
    row("line separator cuts a block comment", u"/* a\u2028 */"_s,
        {{"/*", punctuation}, {u" a\u2028 "_s, plain}, {"*/", punctuation}});

    row("line comment takes its line feed", "x // note\ny",
        {{"x ", plain}, {"// note\n", comment}, {"y", plain}});
    row("line comment at the end of the text", "x // note", {{"x ", plain}, {"// note", comment}});
    // The rest of the line has to end in a line feed directly. The carriage return stands in
    // between, the match fails, and the comment falls back to running to the end of the text.
    row("line comment ending in a carriage return swallows the rest", "x // a\r\ny = 1;",
        {{"x ", plain}, {"// a\r\ny = 1;", comment}});
    row("hash comment", "a: #fff;\nb",
        {{"a", plain}, {":", punctuation}, {" ", plain}, {"#fff;\n", comment}, {"b", plain}});

    whole("decimal number", "3.14", number);
    // A number takes at most one fraction: "1.2" is used up first, leaving "." and "3" to be
    // matched separately.
    row("two points", "1.2.3", {{"1.2", number}, {".", punctuation}, {"3", number}});
    row("leading point", ".5", {{".", punctuation}, {"5", number}});
    row("point without fraction digits", "12.x",
        {{"12", number}, {".", punctuation}, {"x", plain}});

    whole("raw string to the last apostrophe of the line", "r'a' + 'b'", string);
    row("raw string stops at the line's end", "r\"a\"b\"\n\"c\"",
        {{"r\"a\"b\"", string}, {"\n", plain}, {"\"c\"", string}});
    // The raw rule fails without a closer on the same line, so r is read as an ordinary word and
    // the quote opens an ordinary string, which may cross lines.
    row("raw opener without a closer on its line", "r\"a\nb\"",
        {{"r", plain}, {"\"a\nb\"", string}});
    row("line separator ends a raw string's line", u"r'a\u2028'"_s,
        {{"r", plain}, {u"'a\u2028'"_s, string}});
    whole("triple-quoted string across lines", "\"\"\"a\nb\"\"\"", string);
    whole("triple-quoted string with an escaped line feed", "\"\"\"a\\\nb\"\"\"", string);
    whole("triple-apostrophe string with an escaped apostrophe", "'''it\\'s'''", string);
    // The triple-quoted body may not contain a quote, so ordinary strings match instead: [0, 2)
    // and [2, 5) merge, b is plain, and [6, 8) follows. The last quote at 8 opens nothing, and the
    // stall there leaves the empty span [8, 8).
    row("quote inside triple quotes ends the body", "\"\"\"a\"b\"\"\"",
        {{"\"\"\"a\"", string}, {"b", plain}, {"\"\"", string}, {"", punctuation}, {"\"", plain}});
    whole("escaped apostrophe", "'a\\'b'", string);
    whole("carriage return inside a string", "\"a\rb\"", string);
    // An ordinary string's escape does not cover a line feed, unlike that of a triple-quoted one.
    // The scan stalls at the first quote with no span recorded.
    unhighlighted("escaped line feed ends an ordinary string", "\"a\\\nb\"");
    row("apostrophe in a word opens a string to the next apostrophe", "don't\nstop'",
        {{"don", plain}, {"'t\nstop'", string}});
    unhighlighted("apostrophe without a closer gives up", "don't");

    whole("annotation", "@override", keyword);
    whole("annotation of an underscore", "@_", keyword);
    whole("print", "print", keyword);
    whole("built-in type", "int", keyword);
    whole("built-in type behind an underscore", "_int", keyword);
    whole("misspelt keyword kept", "PureCommponent", keyword);
    whole("lone underscore", "_", keyword);
    whole("capitalised name", "String", klass);
    whole("capitalised name behind an underscore", "_Private", klass);
    // One leading underscore is dropped, leaving "_x". An underscore is unchanged by upper-casing,
    // so it counts as a capital, as the digit does in the next row.
    whole("two underscores", "__x", klass);
    whole("underscore and digit", "_1", klass);
    whole("only an underscore after the first", "__", klass);
    whole("k and a capital", "kMax", constant);
    whole("k and a capital behind an underscore", "_kMax", constant);
    whole("k and a digit", "k1", constant);
    whole("k and an underscore", "k_", constant);
    row("k alone", "k", {{"k", plain}});
    row("lower-case word", "key", {{"key", plain}});

    whole("adjacent ideographs merge", "中文", punctuation);
    whole("first ideograph", u"\u4e00"_s, punctuation);
    whole("last ideograph", u"\u9fa5"_s, punctuation);
    unhighlighted("just past the ideographs", u"\u9fa6"_s);
    unhighlighted("extension ideograph", u"\u3400"_s);
    // White space and words use up the whole text without a stall, so it becomes one plain child
    // and not a base block, although no span was recorded.
    row("ECMAScript white space", u"a\u3000b\u00a0c\ufeffd"_s,
        {{u"a\u3000b\u00a0c\ufeffd"_s, plain}});
    unhighlighted("next line is no white space", u"a\u0085b"_s);

    unhighlighted("full-width comma before any span gives up", "a，b");
    // The scan stalls at offset 5 of 7 units. The closing span runs to the last unit but leaves it
    // out, giving [5, 6) for the comma and plain text for y.
    row("full-width comma after a span", "int x，y",
        {{"int", keyword}, {" x", plain}, {"，", punctuation}, {"y", plain}});
    unhighlighted("shell prompt gives up", "$ ls -la");
    unhighlighted("lone at sign gives up", "x @ y");
    // The stall is at offset 1 in a text of 2 units, so the span up to the last unit is [1, 1).
    row("stall on the last character leaves an empty span", "1@",
        {{"1", number}, {"", punctuation}, {"@", plain}});
    // The stall is at offset 6 of 9 units, so the closing span is [6, 8) and the y at 8 stays
    // plain.
    row("stall after spans colours the rest but its last unit", "x = 1 $ y",
        {{"x ", plain},
         {"=", punctuation},
         {" ", plain},
         {"1", number},
         {" ", plain},
         {"$ ", punctuation},
         {"y", plain}});
    // The empty span [1, 1) touches the operator's [0, 1) and has the same category, so merging
    // makes it disappear.
    row("stall span merges into touching punctuation", "=，", {{"=", punctuation}, {"，", plain}});
}

void TestCodeHighlighter::highlightsCode()
{
    QFETCH(QString, code);
    QFETCH(Runs, runs);

    Runs observed;
    observe(code, observed);
    // A failed check inside observe() returns from observe() alone, so this test has to stop by
    // itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(describe(observed), describe(runs));
    // The reference is held to the same rows, which backs its use as the judge of random texts.
    QCOMPARE(describe(referenceRuns(code)), describe(runs));
}

void TestCodeHighlighter::buildsTheStyledRunTree()
{
    const CodeHighlighterStyle style = CodeHighlighterStyle::defaultStyle();
    const auto run = [](const QString &text, std::optional<TextStyle> runStyle) {
        return StyledRun(text, runStyle);
    };

    // The scan stalls on the comma at offset 5, the last of 6 units, hence the empty punctuation
    // run in front of it.
    const StyledRun highlighted = CodeHighlighter().format(QStringLiteral("x = 1，"));
    const StyledRun expected(std::nullopt, style.baseStyle,
                             {run("x ", std::nullopt), run("=", style.punctuationStyle),
                              run(" ", std::nullopt), run("1", style.numberStyle),
                              run("", style.punctuationStyle), run("，", std::nullopt)});
    QVERIFY(highlighted == expected);

    const StyledRun empty = CodeHighlighter().format(QString());
    QVERIFY(empty == StyledRun(std::nullopt, style.baseStyle));

    // After giving up, the text sits on the root itself and not in a child.
    const StyledRun gaveUp = CodeHighlighter().format(QStringLiteral("$ ls"));
    QVERIFY(gaveUp == StyledRun(QStringLiteral("$ ls"), style.baseStyle));
}

void TestCodeHighlighter::highlighterTurnsBackAngleBracketReferences_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shown");

    QTest::newRow("less and greater") << "a &lt; b &gt; c"
                                      << "a < b > c";
    QTest::newRow("adjacent") << "&lt;&gt;"
                              << "<>";
    // The text contains no "&lt;", since its "lt;" follows a semicolon. It would gain one if
    // "&amp;" were turned back as well.
    QTest::newRow("ampersand reference stays") << "&amp;lt;"
                                               << "&amp;lt;";
    QTest::newRow("upper case stays") << "&LT;"
                                      << "&LT;";
    QTest::newRow("ampersand before a reference") << "&&lt;"
                                                  << "&<";
    QTest::newRow("unfinished reference at the end") << "a &lt"
                                                     << "a &lt";
    // The ampersand is used up by the first reference, so what remains cannot form "&gt;".
    QTest::newRow("turned-back bracket makes no new reference") << "&lt;gt;"
                                                                << "<gt;";
    QTest::newRow("reference at the very start and end") << "&gt;x&lt;"
                                                         << ">x<";
}

void TestCodeHighlighter::turningBackAgreesWithReplacingInTurn()
{
    // Loose fragments stand beside whole references, so that "&", "lt" and ";" can also meet by
    // chance across the joins.
    static const QStringList pieces{"&", "lt", "gt", ";", "&lt;", "&gt;", "a", " "};
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(20240612);
    for (int i = 0; i < 2000; ++i) {
        QString code;
        for (qsizetype length = random.bounded(12); length > 0; --length)
            code += pieces.at(random.bounded(pieces.size()));
        QString shown = code;
        // Neither replacement produces an ampersand, so the first cannot create a reference for
        // the second.
        shown.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        shown.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        if (CodeHighlighter::formatCodeBlock(code).plainText() != shown)
            QFAIL(qPrintable(QStringLiteral("«%1» shown as «%2»")
                                 .arg(code, CodeHighlighter::formatCodeBlock(code).plainText())));
    }
}

void TestCodeHighlighter::highlighterTurnsBackAngleBracketReferences()
{
    QFETCH(QString, code);
    QFETCH(QString, shown);

    // Comparing whole trees shows that the brackets are turned back before the scan: they must be
    // coloured as operators, just as if they had been typed directly.
    QVERIFY(CodeHighlighter::formatCodeBlock(code) == CodeHighlighter().format(shown));
}

void TestCodeHighlighter::caughtFailureStopsTheScan()
{
    const QString source = manyPunctuationSpans();
    CodeHighlighter highlighter;
    std::ostringstream standardOutput;
    // The highlighter reports the exception it catches on standard output, so that stream is
    // captured for the comparison below.
    std::streambuf *const realOutput = std::cout.rdbuf(standardOutput.rdbuf());
    // Only the span list, sized for the whole text when the first span is recorded, is as large.
    failAllocationsFrom = 64 * 1024;
    const StyledRun root = highlighter.format(source);
    // The trap is read before it is reset, and both it and the output buffer are put back before
    // the first check. A failing check returns at once and would otherwise leave std::cout
    // pointing at a destroyed buffer.
    const bool trapFired = failAllocationsFrom == 0;
    failAllocationsFrom = 0;
    std::cout.rdbuf(realOutput);

    QVERIFY(trapFired);
    QCOMPARE(standardOutput.str(), std::string("std::bad_alloc\n"));
    QVERIFY(highlighter.m_spans.empty());
    // After the failure the whole text is one plain child under the base root. This differs from
    // giving up, where the root carries the text itself.
    const StyledRun restAsPlainRun(source);
    QVERIFY(root == StyledRun(std::nullopt, CodeHighlighterStyle::defaultStyle().baseStyle,
                              {restAsPlainRun}));
}

// Drops one leading underscore and then applies the rules in order. The lists come first, so
// "PureCommponent" is a keyword despite its capital. The constant rule comes last: "kMax" does not
// start with a capital, but "Max" does. An empty result means no category.
QString TestCodeHighlighter::referenceCategory(const QString &word)
{
    const QString name = word.startsWith(u'_') ? word.sliced(1) : word;
    const auto listed = [&](const auto &list) {
        return std::find(list.begin(), list.end(), QStringView(name)) != list.end();
    };
    const auto upper = [](const QString &text) {
        // Digits and underscores equal their own upper-case form and therefore count as capitals,
        // which makes "k1" and "k_" constants.
        return !text.isEmpty() && text.left(1).toUpper() == text.left(1);
    };
    if (listed(CodeHighlighter::keywordList) || listed(CodeHighlighter::builtInTypeList))
        return QStringLiteral("keyword");
    if (upper(name))
        return QStringLiteral("klass");
    if (name.size() >= 2 && name.startsWith(u'k') && upper(name.sliced(1)))
        return QStringLiteral("constant");
    return QString();
}

// The rules as plain regular expressions, with ECMAScript's `.` and `\s` spelt out as classes,
// walked exactly as the rules say: slow and obviously faithful.
Runs TestCodeHighlighter::referenceRuns(const QString &source)
{
    const QString dot = QStringLiteral(R"([^\n\r\x{2028}\x{2029}])");
    // Puts the class above in place of each DOT. The expressions built with it are static, so
    // thousands of calls compile them once.
    const auto pattern = [&](const QString &text) {
        return QRegularExpression(QString(text).replace(QStringLiteral("DOT"), dot));
    };
    // Listing the characters fixes the set exactly: the no-break space, the ideographic space and
    // U+FEFF belong to it, while U+0085 does not.
    static const QRegularExpression whiteSpace(
        R"([\x{09}\x{0a}\x{0b}\x{0c}\x{0d} \x{a0}\x{1680}\x{2000}-\x{200a}\x{2028}\x{2029})"
        R"(\x{202f}\x{205f}\x{3000}\x{feff}]+)");
    static const QRegularExpression blockComment = pattern(R"(/\*(?:DOT|\n)*\*/)");
    static const QRegularExpression restOfLine = pattern(R"(DOT*\n)");
    // The first match wins, so the order matters. Raw strings precede the word rule, which would
    // take the r; triple quotes precede ordinary ones, which would match "" as an empty string;
    // and fractions precede whole numbers, which would cut "1.5" after the 1.
    static const QList<std::pair<QRegularExpression, QString>> tokenRules{
        {pattern(R"(r"DOT*")"), "string"},
        {pattern(R"(r'DOT*')"), "string"},
        {pattern(R"("""(?:[^"\\]|\\(?:DOT|\n))*""")"), "string"},
        {pattern(R"('''(?:[^'\\]|\\(?:DOT|\n))*''')"), "string"},
        {pattern(R"("(?:[^"\\]|\\DOT)*")"), "string"},
        {pattern(R"('(?:[^'\\]|\\DOT)*')"), "string"},
        {pattern(R"([0-9]+\.[0-9]+)"), "number"},
        {pattern(R"([0-9]+)"), "number"},
        {pattern(R"([\[\]{}().!=<>&|?+\-*/%^~;:,])"), "punctuation"},
        {pattern(R"([\x{4e00}-\x{9fa5}])"), "punctuation"},
        {pattern(R"(@[A-Za-z0-9_]+)"), "keyword"},
    };
    static const QRegularExpression word(QStringLiteral("[A-Za-z0-9_]+"));

    // Returns -1 when there is no match. The anchor option makes the match begin exactly at the
    // offset; without it, the expression would search ahead and skip text.
    const auto matchLength = [&](const QRegularExpression &expression, qsizetype at) {
        const QRegularExpressionMatch match =
            expression.match(source, at, QRegularExpression::NormalMatch,
                             QRegularExpression::AnchorAtOffsetMatchOption);
        return match.hasMatch() ? match.capturedLength() : qsizetype(-1);
    };

    struct ReferenceSpan {
        QString category;
        qsizetype start;
        qsizetype end;
    };
    QList<ReferenceSpan> spans;
    qsizetype position = 0;
    qsizetype lastProgress = 0;
    // Records a span and advances on success, and leaves both untouched on failure, so rules can
    // be tried one after another.
    const auto tryRule = [&](const QRegularExpression &expression, const QString &category) {
        const qsizetype length = matchLength(expression, position);
        if (length < 0)
            return false;
        spans.append({category, position, position + length});
        position += length;
        return true;
    };
    while (position < source.size()) {
        // There is no continue here: the token behind the white space is read in the same pass.
        // After trailing white space no rule matches at the end of the text, and the progress
        // check below lets the loop finish.
        if (const qsizetype length = matchLength(whiteSpace, position); length > 0)
            position += length;
        if (tryRule(blockComment, QStringLiteral("comment")))
            continue;
        const QString marker = source.sliced(position).startsWith(QStringLiteral("//")) ? "//"
                               : source.sliced(position).startsWith(u'#')               ? "#"
                                                                                        : "";
        if (!marker.isEmpty()) {
            const qsizetype start = position;
            position += marker.size();
            if (tryRule(restOfLine, QStringLiteral("comment"))) {
                // The rule matched what follows the marker, so the start is moved back to include
                // it. In "#fff;\n" the match begins at 1 and the span at 0.
                spans.last().start = start;
                continue;
            }
            spans.append({QStringLiteral("comment"), start, source.size()});
            break;
        }
        // any_of stops at the first rule that succeeds, so at most one span is added per pass.
        if (std::any_of(tokenRules.begin(), tokenRules.end(),
                        [&](const auto &rule) { return tryRule(rule.first, rule.second); }))
            continue;
        // A word moves the position even when it has no category, so that it stays plain without
        // counting as a stall.
        if (const qsizetype length = matchLength(word, position); length > 0) {
            const QString category = referenceCategory(source.sliced(position, length));
            if (!category.isEmpty())
                spans.append({category, position, position + length});
            position += length;
        }
        // This is reached when no earlier rule ended the pass. lastProgress is updated nowhere
        // else, so a stall behind a token takes two passes: for "1@" the first stores 1, and the
        // second finds it unchanged.
        if (position != lastProgress) {
            lastProgress = position;
            continue;
        }
        if (spans.isEmpty())
            return {{source, QStringLiteral("base")}};
        // The last unit is left out. A stall on that unit gives an empty span, which is still
        // recorded.
        spans.append({QStringLiteral("punctuation"), position, source.size() - 1});
        break;
    }
    // Going from back to front, a removal shifts no span that is still to be visited. With fewer
    // than two spans the signed index starts below zero and the loop is skipped.
    for (qsizetype i = spans.size() - 2; i >= 0; --i) {
        if (spans[i].category == spans[i + 1].category && spans[i].end == spans[i + 1].start) {
            spans[i] = {spans[i].category, spans[i].start, spans[i + 1].end};
            spans.removeAt(i + 1);
        }
    }

    Runs runs;
    // The end of the text already put out. A span starting beyond it leaves a gap, which becomes a
    // plain run.
    qsizetype shown = 0;
    for (const ReferenceSpan &span : spans) {
        if (shown != span.start)
            runs.append({source.sliced(shown, span.start - shown), QString()});
        runs.append({source.sliced(span.start, span.end - span.start), span.category});
        shown = span.end;
    }
    if (shown != source.size())
        runs.append({source.sliced(shown), QString()});
    return runs;
}

// Short texts built from the pieces the rules react to. Characters that stop the scan are rare,
// so most texts get far enough to exercise the later rules.
QString TestCodeHighlighter::randomCode(QRandomGenerator &random)
{
    static const QStringList pieces{
        "'",  "\"",        "\\",        "/",  "*",    "#",   "\n", "\r",     u"\u2028"_s, "0",
        "7",  ".",         "_",         "k",  "K",    "a",   "z",  "X",      "r",         "中",
        " ",  u"\u00a0"_s, u"\u3000"_s, "@",  "=",    "(",   "\t", "\"\"\"", "'''",       "/*",
        "*/", "//",        "r\"",       "r'", "\\\n", "int", "_k", "kX",     "1.5"};
    static const QStringList stoppers{"$", "，", "`", "é", u"\u2029"_s, u"\u9fa6"_s};
    // A target between 0 and 40 units. Pieces are up to three units long, so the last one can
    // overshoot it by two.
    const qsizetype targetLength = random.bounded(41);
    QString code;
    while (code.size() < targetLength) {
        // About one piece in thirty is a stopper.
        const QStringList &from = random.bounded(30) == 0 ? stoppers : pieces;
        code += from.at(random.bounded(from.size()));
    }
    return code;
}

void TestCodeHighlighter::agreesWithTheRulesAsRegularExpressions()
{
    QRandomGenerator random(20240611);
    for (int i = 0; i < 4000; ++i) {
        const QString code = randomCode(random);
        Runs observed;
        observe(code, observed);
        // The failed check does not name the text that caused it, so it is printed here.
        if (QTest::currentTestFailed()) {
            qWarning("malformed result for «%s»", qPrintable(escaped(code)));
            return;
        }
        const Runs expected = referenceRuns(code);
        // The lists themselves are compared; describe() serves the message alone.
        if (observed != expected) {
            QFAIL(qPrintable(QStringLiteral("«%1»\n   got      %2\n   expected %3")
                                 .arg(escaped(code), describe(observed), describe(expected))));
        }
    }
}

void TestCodeHighlighter::defaultStyleSetsOnlyColours_data()
{
    QTest::addColumn<TextStyle CodeHighlighterStyle::*>("field");
    QTest::addColumn<QRgb>("colour");

    QTest::newRow("base") << &CodeHighlighterStyle::baseStyle << QRgb(0xFFD4D4D4);
    QTest::newRow("number") << &CodeHighlighterStyle::numberStyle << QRgb(0xFF1565C0);
    QTest::newRow("comment") << &CodeHighlighterStyle::commentStyle << QRgb(0xFF7C7E78);
    QTest::newRow("keyword") << &CodeHighlighterStyle::keywordStyle << QRgb(0xFFE47DF6);
    QTest::newRow("string") << &CodeHighlighterStyle::stringStyle << QRgb(0xFF96BE76);
    // Base and punctuation share a colour, as do string and klass, so a test comparing styles by
    // value cannot tell these pairs apart.
    QTest::newRow("punctuation like base")
        << &CodeHighlighterStyle::punctuationStyle << QRgb(0xFFD4D4D4);
    QTest::newRow("klass like string") << &CodeHighlighterStyle::klassStyle << QRgb(0xFF96BE76);
    QTest::newRow("constant") << &CodeHighlighterStyle::constantStyle << QRgb(0xFF795548);
}

void TestCodeHighlighter::defaultStyleSetsOnlyColours()
{
    using Field = TextStyle CodeHighlighterStyle::*;
    QFETCH(Field, field);
    QFETCH(QRgb, colour);

    // Everything but the colour keeps its default, so equality also shows that no weight, slant or
    // other attribute was set.
    TextStyle expected;
    expected.color = QColor::fromRgba(colour);
    QCOMPARE(CodeHighlighterStyle::defaultStyle().*field, expected);
}

void TestCodeHighlighter::defaultStyleGivesEqualSetsEachTime()
{
    QVERIFY(CodeHighlighterStyle::defaultStyle() == CodeHighlighterStyle::defaultStyle());
}

void TestCodeHighlighter::spanStyleComesFromItsCategory_data()
{
    QTest::addColumn<Type>("type");
    QTest::addColumn<TextStyle CodeHighlighterStyle::*>("field");

    QTest::newRow("number") << Type::number << &CodeHighlighterStyle::numberStyle;
    QTest::newRow("comment") << Type::comment << &CodeHighlighterStyle::commentStyle;
    QTest::newRow("keyword") << Type::keyword << &CodeHighlighterStyle::keywordStyle;
    QTest::newRow("string") << Type::string << &CodeHighlighterStyle::stringStyle;
    QTest::newRow("punctuation") << Type::punctuation << &CodeHighlighterStyle::punctuationStyle;
    QTest::newRow("klass") << Type::klass << &CodeHighlighterStyle::klassStyle;
    QTest::newRow("constant") << Type::constant << &CodeHighlighterStyle::constantStyle;
}

void TestCodeHighlighter::spanStyleComesFromItsCategory()
{
    using Field = TextStyle CodeHighlighterStyle::*;
    QFETCH(Type, type);
    QFETCH(Field, field);

    const CodeHighlighterStyle style = CodeHighlighterStyle::defaultStyle();
    const Span span{type, 3, 7};
    // Addresses are compared because several default styles have equal values. This also shows
    // that the style is a reference into the given set and not a copy.
    QCOMPARE(&span.textStyle(style), &(style.*field));
}

void TestCodeHighlighter::givenStyleSetIsUsed()
{
    CodeHighlighterStyle style = CodeHighlighterStyle::defaultStyle();
    // The default set leaves weight and slant alone, so finding them in the result proves that the
    // given set was used.
    style.baseStyle.fontWeight = 700;
    style.numberStyle.italic = true;

    const StyledRun root = CodeHighlighter(style).format(QStringLiteral("1"));
    QVERIFY(root.style());
    QCOMPARE(*root.style(), style.baseStyle);
    QCOMPARE(root.children().size(), std::size_t(1));
    QVERIFY(root.children().front().style());
    QCOMPARE(*root.children().front().style(), style.numberStyle);
}

void TestCodeHighlighter::categoryTextForm_data()
{
    QTest::addColumn<Type>("type");
    QTest::addColumn<QString>("text");

    QTest::newRow("number") << Type::number << "_HighlightType.number";
    QTest::newRow("comment") << Type::comment << "_HighlightType.comment";
    QTest::newRow("keyword") << Type::keyword << "_HighlightType.keyword";
    QTest::newRow("string") << Type::string << "_HighlightType.string";
    QTest::newRow("punctuation") << Type::punctuation << "_HighlightType.punctuation";
    QTest::newRow("klass") << Type::klass << "_HighlightType.klass";
    QTest::newRow("constant") << Type::constant << "_HighlightType.constant";
}

void TestCodeHighlighter::categoryTextForm()
{
    QFETCH(Type, type);
    QFETCH(QString, text);

    QCOMPARE(CodeHighlighter::toString(type), text);
}

void TestCodeHighlighter::wordLists()
{
    const auto &keywords = CodeHighlighter::keywordList;
    QCOMPARE(keywords.front(), u"abstract");
    QCOMPARE(keywords[32], u"");
    QCOMPARE(keywords[62], u"PureCommponent");
    QCOMPARE(keywords.back(), u"instanceof");
    // A set drops duplicates, so equal sizes mean that no word is listed twice.
    QSet<QStringView> distinct(keywords.begin(), keywords.end());
    QCOMPARE(distinct.size(), qsizetype(keywords.size()));

    const std::array<QStringView, 4> builtIn{u"int", u"double", u"num", u"bool"};
    // This compares order as well as content.
    QVERIFY(CodeHighlighter::builtInTypeList == builtIn);
}

void TestCodeHighlighter::firstLetterIsUpperCase_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("upper");

    QTest::newRow("empty") << "" << false;
    QTest::newRow("capital") << "Max" << true;
    QTest::newRow("lower-case") << "max" << false;
    // Characters without case count as upper case, which is why "_1" and "__x" are klass in the
    // highlighting table.
    QTest::newRow("digit") << "1x" << true;
    QTest::newRow("underscore") << "_x" << true;
    QTest::newRow("only the first unit counts") << "aB" << false;
}

void TestCodeHighlighter::firstLetterIsUpperCase()
{
    QFETCH(QString, word);
    QFETCH(bool, upper);

    QCOMPARE(CodeHighlighter::firstLetterIsUpperCase(word), upper);
}

QTEST_GUILESS_MAIN(TestCodeHighlighter)
#include "tst_code_highlighter.moc"
