/*
 * Drives Markdown recordings through edited texts and compares the outcome with parses from
 * scratch. Seeded generators build posts and then damage them, so a failing row can be run again
 * with the same text. The test slots feed such texts to a MarkdownRecording, copy its parsed state
 * before an update, and hand both states and the reported change to the checking helpers.
 * Expectations written by hand go through describe(), which turns operation bytes into a compact
 * line. The helpers use QVERIFY and QCOMPARE, which return from the helper alone, so a loop that
 * calls one must look at currentTestFailed() itself.
 */
#include "edit_fixtures.h"
#include "markdown/block_scanner.h"
#include "markdown/op_format.h"
#include "markdown/recording.h"
#include "test_fixtures.h"

#include <md4c.h>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace {

// Line breaks and tabs become two-character escapes, so a description stays on one line and a tab
// can be told from spaces in a failure message.
QString quoted(std::string_view bytes)
{
    return u'"' +
           QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))
               .replace(u'\n', QStringLiteral("\\n"))
               .replace(u'\t', QStringLiteral("\\t")) +
           u'"';
}

// Indexed by the numeric md4c block type stored in an operation, so the order must follow md4c's
// enumeration. The round-trip test also walks this array to cover the block types, which means a
// missing entry leaves a type untested.
const char *const blockNames[] = {"DOC",  "QUOTE", "UL",    "OL",    "LI",    "HR", "H",  "CODE",
                                  "HTML", "P",     "TABLE", "THEAD", "TBODY", "TR", "TH", "TD"};
// Indexed by md4c span type in the same way; an entry out of place would label spans wrongly in
// descriptions and test row names.
const char *const spanNames[] = {
    "EM", "STRONG", "A", "IMG", "CODE", "DEL", "LATEXMATH", "LATEXMATH_DISPLAY", "WIKILINK", "U"};

// An operation's payload in brackets, numbers joined by 'x' and bytes by '|': [3x2], [href|title].
QString payload(const ReadOp &op)
{
    QStringList fields;
    // Numbers alone are joined by 'x'. The first bytes field switches the separator for the whole
    // payload, so a payload that mixes both kinds is joined by '|' throughout.
    QChar separator = u'x';
    for (const OpField &field : opPayload(op.op, op.type)) {
        if (field.number) {
            fields << QString::number(op.fields.*field.number);
        } else if (field.bytes) {
            // An empty bytes field still adds an entry, which is why a link without a title reads
            // A[/docs|] and not A[/docs].
            fields << QString::fromUtf8(op.fields.*field.bytes);
            separator = u'|';
        }
    }
    // An operation without payload fields gets no brackets at all, so a paragraph opens as P( and
    // not as P[](.
    return fields.isEmpty() ? QString() : u'[' + fields.join(separator) + u']';
}

// The operations in a compact form: blocks and spans as NAME( ... ), texts quoted, details in
// brackets, e.g. P( "a " DEL( "b" ) A[href|title]( "c" ) ).
QString describe(std::string_view ops)
{
    // Tokens are joined by single spaces at the end, which puts a space after an opening bracket
    // and before a closing one. Expected strings in the tests have to be written with exactly this
    // spacing.
    QStringList tokens;
    OpReader reader(ops);
    while (!reader.atEnd()) {
        const ReadOp op = reader.next();
        switch (op.op) {
        case Op::enterBlock:
            tokens << QString::fromLatin1(blockNames[op.type]) + payload(op) + u'(';
            break;
        case Op::enterSpan:
            tokens << QString::fromLatin1(spanNames[op.type]) + payload(op) + u'(';
            break;
        case Op::leaveBlock:
        // Both kinds of leave give a bare bracket, so a description shows the nesting but not the
        // type that was closed.
        case Op::leaveSpan:
            tokens << QStringLiteral(")");
            break;
        case Op::text:
            tokens << quoted(op.fields.text);
            break;
        case Op::image:
            tokens << QStringLiteral("IMG") + payload(op);
            break;
        case Op::omitted:
            tokens << QStringLiteral("OMITTED") + payload(op);
            break;
        }
    }
    return tokens.join(u' ');
}

// One line per element with its index, source range and operations, meant for failure messages: a
// difference between two recordings then shows up at a particular element.
QString dump(const ParsedText &parsed)
{
    QStringList elements;
    for (size_t i = 0; i < parsed.elementCount(); ++i) {
        // Recordings that reach this function may already have failed a comparison, so a missing
        // source is shown as a default range instead of being read past the end of the vector.
        const SourceRange source = i < parsed.sources.size() ? parsed.sources[i] : SourceRange{};
        elements << QStringLiteral("[%1] %2-%3: %4")
                        .arg(i)
                        .arg(source.begin)
                        .arg(source.end)
                        .arg(describe(parsed.element(i)));
    }
    return elements.join(u'\n');
}

// Describes the operations of the whole text without regard to elements. The parsed temporary
// lives until the returned string has been built, so the view of its operations stays valid for
// the call.
QString describe(const QString &markdown)
{
    return describe(MarkdownRecording::parse(markdown).ops);
}

// ---------------------------------------------------------------------------------------------
// Posts as people write them, and edits as people (and bad luck) make them.

QString pick(QRandomGenerator &random, const QStringList &choices)
{
    // The list must not be empty, since there is no index to draw from it.
    return choices[random.bounded(qsizetype(choices.size()))];
}

// The number ends up in link addresses and in the label [r1], [r2] and so on. A reference resolves
// when a section of the same number, or an edit, supplies the definition; otherwise it stays as
// plain text, so both outcomes occur in the posts.
QString paragraph(QRandomGenerator &random, int number)
{
    const QString n = QString::number(number);
    QStringList sentences = {
        QStringLiteral("Some *emphasis*, **strong words** and `inline code` here."),
        QStringLiteral("A [link](https://example.com/%1 \"Title %1\") and a [reference][r%1].")
            .arg(n),
        QStringLiteral("It takes ~5 minutes, ~~not ten~~, about 3~4 steps."),
        QStringLiteral("Visit www.example.org/~user or http://example.com/a_b?x=1&y=2 today."),
        QStringLiteral("Entities: &copy; &amp; &Dcaron; &check; &#x1F600; &nbsp;&not x."),
        QStringLiteral("Mail <me@example.com> or me@example.com; <b>inline tag</b>."),
        QStringLiteral("Unicode: 中文字符, émoji 😀 and a tab\there."),
        QStringLiteral("An image ![alt %1](http://127.0.0.1:9/%1.png) inline.").arg(n),
        QStringLiteral("Hard break at the end  \nof a line, and a backslash\\\nbreak."),
        QStringLiteral("Lazy lines continue\nthe paragraph without a blank line."),
    };
    QString text;
    // The upper bound is exclusive, so this gives one to three sentences. They are drawn
    // independently and the same one may come twice.
    const int count = int(random.bounded(1, 4));
    for (int i = 0; i < count; ++i)
        text += (i ? QStringLiteral(" ") : QString()) + pick(random, sentences);
    return text + u'\n';
}

// Builds a heading and three to seven blocks. About a third of the headings are underlined ones,
// the others start with ##. The order of the random draws determines the text, so adding a draw or
// a case changes every post made from a given seed.
QString section(QRandomGenerator &random, int number)
{
    const QString n = QString::number(number);
    QString text;
    if (random.bounded(3) == 0)
        text += QStringLiteral("Section %1\n%2\n\n").arg(n, random.bounded(2) ? "====" : "----");
    else
        text += QStringLiteral("## Section %1 ##\n\n").arg(n);
    const int blocks = int(random.bounded(3, 8));
    for (int b = 0; b < blocks; ++b) {
        // Fourteen outcomes, with paragraphs given two of them and the default branch taking the
        // last, 13.
        switch (random.bounded(14)) {
        case 0:
        case 1:
            text += paragraph(random, number);
            break;
        case 2:
            text += QStringLiteral("- first point\n- second with `code`\n  - nested detail\n"
                                   "    - deeper still\n- [x] a done task\n- [ ] an open one\n");
            break;
        case 3:
            text += QStringLiteral("1. step one\n2. step two\n\n   continued in step two\n\n"
                                   "3. step three\n");
            break;
        case 4:
            // The second line has no '>' and belongs to the quotation as a lazy continuation, so
            // where the quotation ends cannot be told from its line prefixes alone.
            text += QStringLiteral("> A quotation with *emphasis*\nthat runs lazily on\n> > and a "
                                   "nested one\n> - with a list\n");
            break;
        case 5:
            text += QStringLiteral("```cpp\nint f%1(int v)\n{\n\treturn v * 2; // tab\n"
                                   "    // spaces\n}\n```\n")
                        .arg(n);
            break;
        case 6:
            text += QStringLiteral("~~~\nplain fence\n\n  indented\n~~~\n");
            break;
        case 7:
            text += QStringLiteral("    indented code\n\tand a tab line\n\n        deeper\n");
            break;
        case 8:
            text +=
                QStringLiteral("| Name | Kind | Size |\n|:-----|:----:|-----:|\n| a | b | %1 |\n"
                               "| c | d |\n")
                    .arg(n);
            break;
        case 9:
            text += pick(random, {QStringLiteral("<div>\nhidden *html*\n</div>\n"),
                                  QStringLiteral("<!-- a comment\nover lines -->\n"),
                                  QStringLiteral("<details>\n<summary>More</summary>\n\ntext\n"
                                                 "</details>\n")});
            break;
        case 10:
            // Definitions produce no element of their own, but they can change links in earlier
            // and later sections, which makes them the edits with the widest reach.
            text += QStringLiteral("[r%1]: https://example.com/ref/%1 \"Ref %1\"\n").arg(n);
            break;
        case 11:
            text += QStringLiteral("---\n");
            break;
        case 12:
            // Two blank lines inside the item lead into the continuation that the scanner and md4c
            // have to judge alike.
            text += QStringLiteral("- item with a block\n\n      code in item\n\n\n  continued "
                                   "after two blank lines\n- next item\n");
            break;
        default:
            text += QStringLiteral("Setext heading %1\n---\n").arg(n);
            break;
        }
        // The blocks end in a line break already, so this adds a blank line that keeps one block
        // from running into the next until an edit removes it.
        text += u'\n';
    }
    return text;
}

// Builds the same text for the same seed and section count. The seed also picks two variants: of
// the seeds 1 to 12, the posts 3, 6, 9 and 12 begin with a block between --- lines, the posts 1, 5
// and 9 use CRLF line breaks, and 9 has both.
QString post(quint32 seed, int sections)
{
    QRandomGenerator random(seed);
    QString text;
    if (seed % 3 == 0)
        text += QStringLiteral("---\ntitle: Post %1\ntags: [a, b]\n---\n\n").arg(seed);
    for (int number = 1; number <= sections; ++number)
        text += section(random, number);
    // Replaced last so that all sections are covered. The generators write no carriage return
    // themselves, so no line break gets a doubled one.
    if (seed % 4 == 1)
        text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// Pieces of Markdown syntax that change the structure of whatever they land in.
const QStringList editPieces = {
    QStringLiteral("\n"),         QStringLiteral("\n\n"),
    QStringLiteral("# "),         QStringLiteral("> "),
    QStringLiteral(">"),          QStringLiteral("- "),
    QStringLiteral("-"),          QStringLiteral("1. "),
    QStringLiteral("2) "),        QStringLiteral("```"),
    QStringLiteral("\n```\n"),    QStringLiteral("~~~"),
    QStringLiteral("    "),       QStringLiteral("\t"),
    QStringLiteral("|"),          QStringLiteral("|---|"),
    QStringLiteral("---"),        QStringLiteral("==="),
    QStringLiteral("*"),          QStringLiteral("_"),
    QStringLiteral("`"),          QStringLiteral("~"),
    QStringLiteral("~~"),         QStringLiteral("["),
    QStringLiteral("]"),          QStringLiteral("]("),
    QStringLiteral(")"),          QStringLiteral("!["),
    QStringLiteral("<div>"),      QStringLiteral("<!--"),
    QStringLiteral("-->"),        QStringLiteral("&amp;"),
    QStringLiteral("\\"),         QStringLiteral("[r1]: /new-target\n"),
    QStringLiteral("[x]: url\n"), QStringLiteral("[r1]"),
    QStringLiteral("- [ ] "),     QStringLiteral("  \n"),
    QStringLiteral("\r\n"),       QStringLiteral("😀"),
    QStringLiteral("中"),         QStringLiteral("\n\n\n  "),
};

// Returns a changed copy and leaves the text as it was, since callers still need the earlier
// version. Positions count UTF-16 units, so an edit may fall between the two halves of a CRLF or
// of an emoji, which the recording has to cope with too.
QString edited(const QString &text, QRandomGenerator &random)
{
    // The bound is one more than the size so that the end of the text can be drawn, and so that an
    // empty text still gives the valid position 0.
    qsizetype position = random.bounded(text.size() + 1);
    // Edits near line starts change structure most.
    if (random.bounded(2) == 0) {
        // The search starts one character before the position, so a position right after a line
        // break counts as the start of the new line. In "ab\ncd" position 4 gives line start 3,
        // and the offset of 0 to 2 then lands on 3, 4 or 5. Without an earlier line break the
        // result is -1 + 1 = 0.
        const qsizetype lineStart = text.lastIndexOf(u'\n', position - 1) + 1;
        position = std::min(text.size(), lineStart + random.bounded(3));
    }
    // Two of five draws insert a piece of syntax, one removes 1 to 11 characters, one removes 1 to
    // 399, and one inserts a single lowercase letter. QString shortens a removal that runs past
    // the end, so no extra bounds check is needed.
    switch (random.bounded(5)) {
    case 0:
    case 1:
        return QString(text).insert(position, pick(random, editPieces));
    case 2:
        return QString(text).remove(position, random.bounded(1, 12));
    case 3:
        // A removal of this length can swallow several blocks with the blank lines between them,
        // so that elements far apart are joined or disappear together.
        return QString(text).remove(position, random.bounded(1, 400));
    default:
        return QString(text).insert(position, QChar(u'a' + char16_t(random.bounded(26))));
    }
}

// `part` of a text parsed with the text's link reference definitions before it, at the offset
// modulo 256 that it has in the text (md4c reads a byte that depends on it).
ParsedText parsedPart(const QString &part, const QString &definitions)
{
    // A part is the start of the text, so in the text it has offset 0. Padding the definitions to
    // a multiple of 256 bytes gives it the same low offset byte here: 300 bytes of definitions get
    // 212 line breaks and the part begins at 512. The size is taken in UTF-8 because md4c reads
    // bytes, and blank lines add no elements.
    QString text = definitions;
    while (text.toUtf8().size() % 256 != 0)
        text += u'\n';
    return MarkdownRecording::parse(text + part);
}

// Whether each element's source begins where md4c begins it and ends where md4c ends it: the text
// before its source holds exactly the elements before it, and the text up to its end holds it too.
void checkSourcesAgainstMd4c(const QString &text, const ParsedText &parsed)
{
    const QByteArray utf8 = text.toUtf8();
    // Used here just to collect the definitions. It works on a view of the UTF-8 bytes, so that
    // array has to outlive it. The lines are scanned to the end and the scan is finished before
    // the definitions are read.
    MarkdownBlockScanner scanner(std::string_view(utf8.constData(), size_t(utf8.size())), 0, 0);
    while (!scanner.atEnd())
        scanner.scanLine();
    scanner.finish();
    QString definitions;
    // A text cut off at some element may lack definitions that stand further down, and its links
    // would then read differently. Putting all of them in front avoids that, and the blank line
    // keeps one definition from continuing into the next.
    for (const MarkdownBlockScanner::Definition &definition : scanner.definitions())
        definitions += QString::fromStdString(definition.text) + QStringLiteral("\n\n");

    // Costs three parses per element, so this check suits posts of a few sections rather than long
    // texts.
    for (size_t i = 0; i < parsed.elementCount(); ++i) {
        const SourceRange source = parsed.sources[i];
        QVERIFY2(source.begin < source.end, qPrintable(QString::number(i)));
        // Sources are indices into the UTF-16 text. An element begins at the start of a line, and
        // its end is the position of the line break after its last line, which the source leaves
        // out.
        QVERIFY(source.begin == 0 || text[source.begin - 1] == u'\n' ||
                text[source.begin - 1] == u'\r');
        QVERIFY(source.end == text.size() || text[source.end] == u'\n' ||
                text[source.end] == u'\r');
        // Strictly less, because the line break that ends the previous element lies outside both
        // ranges.
        if (i > 0)
            QVERIFY(parsed.sources[i - 1].end < source.begin);
        // For the element with index 2, the text before its source must parse to exactly two
        // elements. A source that began too late would leave a piece of the element here and give
        // a third.
        const ParsedText before = parsedPart(text.first(source.begin), definitions);
        QVERIFY2(before.elementCount() == i,
                 qPrintable(QStringLiteral("element %1 begins at %2").arg(i).arg(source.begin)));
        // With the source included the count must rise by exactly one, which fails when the source
        // also reaches into the next element.
        const ParsedText upTo = parsedPart(text.first(source.end), definitions);
        QVERIFY2(upTo.elementCount() == i + 1,
                 qPrintable(QStringLiteral("element %1 ends at %2").arg(i).arg(source.end)));
        // Lines of spaces after the source may still belong to the element (a code block that no
        // fence closes), others may not.
        qsizetype withBlankLines = source.end;
        // Moves the end past whole blank lines only. With a line break at 10, two spaces, a line
        // break at 13 and a letter at 14, it goes to 11 and then to 14. Spaces in front of a
        // letter are passed over without moving the end, so the next element's indentation stays
        // out.
        for (qsizetype at = source.end; at <= text.size(); ++at) {
            if (at == text.size() || text[at] == u'\n' || text[at] == u'\r')
                withBlankLines = std::min(at + 1, text.size());
            else if (text[at] != u' ' && text[at] != u'\t')
                break;
        }
        // Comparing the operations as well as the counts catches an element that has the right
        // place but lost part of its content.
        const ParsedText whole = parsedPart(text.first(withBlankLines), definitions);
        QCOMPARE(describe(whole.element(i)), describe(parsed.element(i)));
    }
}

// The recording after an update equals a parse from scratch, and the change it reports leaves the
// elements outside it as they were.
void checkUpdate(const ParsedText &before, const ParseChange &change, const ParsedText &after,
                 const QString &text, int step)
{
    const ParsedText expected = MarkdownRecording::parse(text);
    // The raw data is compared first because readable dumps are costly to build and needed just
    // for a failure.
    if (after.contiguousOps() != expected.contiguousOps() ||
        after.elementEnds != expected.elementEnds || after.sources != expected.sources) {
        qInfo().noquote() << "after step" << step << "in:\n" << text.left(4000);
        // The dump is compared ahead of the raw ends and sources because the first failed QCOMPARE
        // returns, and the dump makes the more useful message.
        QCOMPARE(dump(after).left(4000), dump(expected).left(4000));
        QCOMPARE(after.elementEnds, expected.elementEnds);
        QCOMPARE(after.sources, expected.sources);
    }
    // The change stands for two half-open ranges with a common start: first to oldEnd in the old
    // elements, first to newEnd in the new ones. Equal bounds mean an empty range, such as a pure
    // insertion on the old side.
    QVERIFY(change.first <= change.oldEnd && change.oldEnd <= before.elementCount());
    QVERIFY(change.first <= change.newEnd && change.newEnd <= after.elementCount());
    // The elements behind the change must be equally many on both sides. With five elements before
    // and a change of {1, 2, 3}, three remain behind it, so there must be six afterwards.
    QCOMPARE(before.elementCount() - change.oldEnd, after.elementCount() - change.newEnd);
    for (size_t i = 0; i < change.first; ++i)
        QVERIFY(before.element(i) == after.element(i));
    // The same tail element has different indices on the two sides when the change added or
    // removed elements, so each side counts from its own end of the change.
    for (size_t i = 0; i < before.elementCount() - change.oldEnd; ++i)
        QVERIFY(before.element(change.oldEnd + i) == after.element(change.newEnd + i));
}

} // namespace

// Qt Test runs the private slots as tests. A slot with a partner named *_data runs once per row of
// it, and QFETCH finds the columns by name and type, so both must agree between the two.
class TestMarkdownRecording : public QObject
{
    Q_OBJECT

private slots:
    // After every edit the recording equals a parse from scratch, and the change it reports
    // leaves the elements outside it as they were; whether it finds the edit or is given one
    // wider than the smallest.
    void updateEqualsFullParse_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("givenEdit");
        for (quint32 seed = 1; seed <= 12; ++seed) {
            QTest::addRow("post %u", seed) << seed << false;
            QTest::addRow("post %u, edits given", seed) << seed << true;
        }
    }

    void updateEqualsFullParse()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, givenEdit);
        // The multiplier separates the edits from the generator that built the post, which is
        // seeded with the plain seed. Otherwise both would draw the same sequence.
        QRandomGenerator random(seed * 7919);
        QString text = post(seed, 6);
        MarkdownRecording recording;
        recording.update(text);
        // The edits pile up in one recording, so a mistake left behind by an early update can
        // still surface many steps later.
        for (int step = 0; step < 300; ++step) {
            // Has to be a copy, because the update below changes the recording's own parsed state.
            const ParsedText before = recording.parsed();
            const QString previous = text;
            text = edited(text, random);
            const ParseChange change =
                givenEdit ? recording.update(text, widenedEdit(previous, text, random))
                          : recording.update(text);
            checkUpdate(before, change, recording.parsed(), text, step);
            // The step that failed has been printed by now; going on would repeat the failure for
            // the steps that follow.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Edits among the lines of a fenced code block, at its fence and its last line too, in
    // blocks short and long (parsed up to their heads), closed and not.
    void editsInAFencedBlockEqualAFullParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("steps");
        // The single backticks and tildes look like fence characters but are too few to close a
        // fence, and the tab checks that indentation survives. One repetition is 42 characters, so
        // 20 give a short block and 8000 give 336,000 characters.
        const QString lines = QStringLiteral("int x = 1; // `tick` ~tilde~\n\tindented();\n");
        const QString around = QStringLiteral("# Title\n\nA paragraph.\n\n");
        const QString after = QStringLiteral("\nAfter *it*.\n\n- a list\n");
        QTest::newRow("closed") << around + QStringLiteral("```cpp\n") + lines.repeated(20) +
                                       QStringLiteral("```\n") + after
                                << 400;
        // The closing fence may be longer than the opening one and indented differently; five
        // tildes close a block that four opened.
        QTest::newRow("closed by a longer fence, indented")
            << around + QStringLiteral("  ~~~~\n") + lines.repeated(20) +
                   QStringLiteral("~~~~~\n") + after
            << 400;
        // Without a closing fence the block runs to the end of the text, so edits at the end are
        // edits to the block.
        QTest::newRow("not closed") << around + QStringLiteral("```\n") + lines.repeated(20) << 400;
        // Not const, since replace() changes the string in place when the row is filled.
        QString carriageReturns =
            around + QStringLiteral("```\n") + lines.repeated(20) + QStringLiteral("```\n") + after;
        QTest::newRow("line breaks of carriage returns")
            << carriageReturns.replace(u'\n', QStringLiteral("\r\n")) << 400;
        // Only 40 steps for the long rows, because checking a step parses the whole text from
        // scratch.
        QTest::newRow("long, closed") << around + QStringLiteral("```\n") + lines.repeated(8000) +
                                             QStringLiteral("```\n") + after
                                      << 40;
        QTest::newRow("long, not closed")
            << around + QStringLiteral("~~~\n") + lines.repeated(8000) << 40;
    }

    void editsInAFencedBlockEqualAFullParse()
    {
        QFETCH(QString, text);
        QFETCH(int, steps);
        // Seeded from the row's text, so different rows get different sequences of edits.
        QRandomGenerator random(qHash(text));
        // Holds fences of both characters and several lengths. Some of these close the block,
        // while others, such as the backticks after four spaces, are content, so an insertion can
        // land on either side of that rule.
        const QStringList pieces = {
            QStringLiteral("`"),       QStringLiteral("```"),     QStringLiteral("````"),
            QStringLiteral("~~~"),     QStringLiteral("\n"),      QStringLiteral("\r"),
            QStringLiteral(" "),       QStringLiteral("\t"),      QStringLiteral("x"),
            QStringLiteral("中"),      QStringLiteral("\n```\n"), QStringLiteral("   ~~~~~"),
            QStringLiteral("    ```"), QStringLiteral("js"),      QStringLiteral("\n\n"),
        };
        MarkdownRecording recording;
        recording.update(text);
        for (int step = 0; step < steps; ++step) {
            const ParsedText before = recording.parsed();
            // Inside the block mostly, near its fence and its end often.
            const qsizetype fence = text.indexOf(QRegularExpression(QStringLiteral("[`~]{3}")));
            // Starting two characters from the end skips a final line break, so this finds the
            // break in front of the last line. Both this and the fence position may be -1 once
            // edits have removed what they look for, hence the lower limits of 0 below.
            const qsizetype end = text.lastIndexOf(u'\n', text.size() - 2);
            qsizetype at = 0;
            switch (random.bounded(4)) {
            case 0:
                // Adds 0 to 5, which reaches the opening fence, its language name and the start of
                // the first code line.
                at = std::max<qsizetype>(0, fence) + random.bounded(6);
                break;
            case 1:
                at = std::max<qsizetype>(0, end - random.bounded(40));
                break;
            default:
                // Two of the four draws come here and spread over the text from the fence to the
                // end. The bound is kept at 1 or more because a random range must not be empty.
                at = std::max<qsizetype>(0, fence) +
                     random.bounded(std::max<qsizetype>(1, text.size() - fence));
                break;
            }
            // The offsets added above can go past a text that earlier removals have shortened.
            at = std::min(at, text.size());
            // A third of the edits remove 1 to 7 characters and the others insert, so the text
            // tends to last through all the steps.
            if (random.bounded(3) == 0)
                text.remove(at, random.bounded(1, 8));
            else
                text.insert(at, pick(random, pieces));
            const ParseChange change = recording.update(text);
            checkUpdate(before, change, recording.parsed(), text, step);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The scanner finds every element where md4c reads it, in posts as people write and edit
    // them: an md4c that reads otherwise fails here rather than only making the preview slower.
    void scannerAgreesWithMd4c_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 12; ++seed)
            QTest::addRow("post %u", seed) << seed;
    }

    void scannerAgreesWithMd4c()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed * 104729);
        QString text = post(seed, 6);
        for (int step = 0; step < 100; ++step) {
            // A new recording in each step means the scanner faces the whole text and nothing is
            // carried over from an earlier step. The incremental path is tested elsewhere.
            MarkdownRecording recording;
            recording.update(text);
            if (!recording.scannerAgrees()) {
                qInfo().noquote() << "after step" << step << "in:\n" << text;
                QFAIL("the scanner and md4c disagree");
            }
            text = edited(text, random);
        }
    }

    // A scanner that finds md4c's elements elsewhere, though as many of them, or finds fewer: the
    // recording parses whole texts from then on, equal to parses from scratch, and says so on
    // standard error once in the process.
    void scannerThatPartsFromMd4cFallsBackToWholeParses()
    {
        using Elements = std::vector<MarkdownBlockScanner::Element>;
        // The faults are applied to the scanner's list of elements, so the scanner itself stays as
        // it is. The first keeps the number of elements and moves them, the second lowers the
        // number, so a comparison of counts alone would miss the first.
        const std::vector<std::pair<const char *, MarkdownRecording::ScannerFault>> faults = {
            {"elements begin 4 bytes late",
             [](Elements &elements) {
                 for (MarkdownBlockScanner::Element &element : elements) {
                     // Limited by the element's length so that its begin does not pass its end: "#
                     // Title" moves by 4, a single letter by 1. The byte and UTF-16 positions move
                     // by the same amount, which agrees as long as the skipped characters are
                     // ASCII.
                     const qsizetype late = std::min<qsizetype>(4, element.end16 - element.begin16);
                     element.begin += size_t(late);
                     element.begin16 += late;
                 }
             }},
            {"the last element is missed",
             [](Elements &elements) {
                 // pop_back() on an empty vector is undefined, and the edits may empty the text.
                 if (!elements.empty())
                     elements.pop_back();
             }},
        };
        // Four elements repeated 40 times give 160, enough for a recording that wrongly trusted
        // the scanner to reuse many of them.
        const QString start = QStringLiteral("# Title\n\nfirst paragraph\nsecond line\n\n"
                                             "- an item\n- another\n\nlast *one*\n\n")
                                  .repeated(40);
        // Set up outside the loop so that it covers both faults, which is what allows a single
        // expected message below.
        StderrCapture stderrCapture;
        for (const auto &[name, fault] : faults) {
            // The same seed and starting text give both faults the same series of texts.
            QRandomGenerator random(7);
            QString text = start;
            MarkdownRecording recording(fault);
            for (int step = 0; step < 30; ++step) {
                recording.update(text);
                // Must hold from the first update on, and also after edits: a recording does not
                // return to trusting the scanner.
                QVERIFY2(!recording.scannerAgrees(), name);
                const ParsedText expected = MarkdownRecording::parse(text);
                if (recording.parsed().contiguousOps() != expected.contiguousOps() ||
                    recording.parsed().elementEnds != expected.elementEnds) {
                    qInfo().noquote() << name << "after step" << step << "in:\n" << text;
                    QCOMPARE(dump(recording.parsed()), dump(expected));
                    QCOMPARE(recording.parsed().elementEnds, expected.elementEnds);
                }
                text = edited(text, random);
            }
        }
        const QString errors = stderrCapture.text();
        // Two recordings and 60 updates may write one line between them. The count also relies on
        // no earlier test in the process having set off the message, since it is given once per
        // process.
        QCOMPARE(errors.count(u'\n'), 1);
        QVERIFY2(errors.contains(QStringLiteral("md4c")), qPrintable(errors));
    }

    // A definition reaches links anywhere in the text, however far from the edit.
    void definitionAtTheEndChangesALinkAtTheTop()
    {
        const QString top = QStringLiteral("See [the docs][r].\n\n");
        const QString middle = QStringLiteral("A paragraph.\n\n").repeated(200);
        MarkdownRecording recording;
        // Without a definition the brackets are ordinary text, which the next check confirms as
        // the starting point.
        recording.update(top + middle);
        QCOMPARE(describe(recording.parsed().element(0)),
                 QStringLiteral("P( \"See [the docs][r].\" )"));
        const ParseChange added = recording.update(top + middle + QStringLiteral("[r]: /docs\n"));
        QCOMPARE(describe(recording.parsed().element(0)),
                 QStringLiteral("P( \"See \" A[/docs|]( \"the docs\" ) \".\" )"));
        // The edit is at the very end, more than 200 paragraphs away, yet the reported change has
        // to reach back to element 0, because whoever redraws from it would otherwise keep the old
        // text.
        QCOMPARE(added.first, size_t(0));
        // Here the link exists already and merely its address changes, which is a separate case
        // from a link that comes into being.
        const ParseChange changed =
            recording.update(top + middle + QStringLiteral("[r]: /elsewhere\n"));
        QCOMPARE(changed.first, size_t(0));
        QCOMPARE(recording.parsed().contiguousOps(),
                 MarkdownRecording::parse(recording.text()).contiguousOps());
    }

    // md4c tells whether a list item that began with two blank lines goes on by a byte that
    // depends on where the item's text lies: an edit far before it still changes its parse.
    void listItemThatDependsOnItsOffset()
    {
        // The marker and its spaces take four characters, so the item's text lies four bytes after
        // the start of the list.
        const QString list = QStringLiteral("-   a\n\n\n    b\n");
        // These 15 characters are filled up with 241 letters to 256. The list then starts at 256
        // and the item's text at 260, which is 4 modulo 256.
        QString intro = QStringLiteral("intro\n\nmiddle\n\n");
        // The item's text at offset 260, whose low byte is the type byte of a list item.
        intro.insert(0, QString(260 - 4 - intro.size(), u'x'));
        const QString before = intro + list;
        // A single letter in front moves the item's text to 261 and so changes the low byte, while
        // the list itself stays the same character for character.
        const QString after = QStringLiteral("y") + before;
        // Makes sure the two texts really parse differently. If md4c stopped depending on the
        // offset, the comparisons below would pass without testing anything.
        QVERIFY(MarkdownRecording::parse(before).elementCount() !=
                MarkdownRecording::parse(after).elementCount());
        MarkdownRecording recording;
        recording.update(before);
        recording.update(after);
        QCOMPARE(dump(recording.parsed()), dump(MarkdownRecording::parse(after)));
        // Going back tests the opposite direction, from an offset where the item reads one way to
        // the one where it reads the other.
        recording.update(before);
        QCOMPARE(dump(recording.parsed()), dump(MarkdownRecording::parse(before)));
    }

    void sourcesAreWhereMd4cPutsTheElements_data()
    {
        QTest::addColumn<QString>("markdown");
        for (quint32 seed = 1; seed <= 8; ++seed)
            QTest::addRow("post %u", seed) << post(seed, 4);
        QRandomGenerator random(4242);
        QString text = post(99, 4);
        // The edits accumulate over 60 steps, and every tenth text becomes a row. That gives six
        // posts with increasing damage without the cost of checking them all.
        for (int i = 1; i <= 60; ++i) {
            text = edited(text, random);
            if (i % 10 == 0)
                QTest::addRow("edited post %d", i) << text;
        }
    }

    void sourcesAreWhereMd4cPutsTheElements()
    {
        QFETCH(QString, markdown);
        checkSourcesAgainstMd4c(markdown, MarkdownRecording::parse(markdown));
    }

    // An element of several hundred KB is parsed up to its head, on its own: the recording ends it
    // with the size of what was left out, what follows reads as usual, and after any edit the
    // recording still equals a parse from scratch.
    void longElementIsParsedUpToItsHead_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("head"); // how the element's recording begins
        // The elements in these rows have between 320,000 and 330,008 characters, all ASCII, so
        // bytes and characters agree. All of them exceed the 256 KB that the checks below take as
        // the largest head.
        QTest::newRow("one line of brackets")
            << QStringLiteral("[[[ ").repeated(80000) << QStringLiteral("P( \"[[[ [[[ ");
        QTest::newRow("paragraph lines")
            << QStringLiteral("some *words* on a line\n").repeated(14000)
            << QStringLiteral("P( \"some \" EM( \"words\" ) \" on a line some \" EM(");
        QTest::newRow("list") << QStringLiteral("- item **b**\n").repeated(25000)
                              << QStringLiteral("UL( LI[0]( \"item \" STRONG( \"b\" ) ) LI[0](");
        QTest::newRow("code fence closed past the head")
            << QStringLiteral("```\n") + QStringLiteral("code line\n").repeated(33000) +
                   QStringLiteral("```\n")
            << QStringLiteral("CODE( \"code line\\ncode line\\n");
        QTest::newRow("quote") << QStringLiteral("> quoted\n").repeated(36000)
                               << QStringLiteral("QUOTE( P( \"quoted quoted ");
    }

    void longElementIsParsedUpToItsHead()
    {
        QFETCH(QString, element);
        QFETCH(QString, head);
        // An element that already ends in a line break needs one more for a blank line, one that
        // does not needs two. Without the blank line the closing paragraph could join the element.
        const QString blankLine =
            element.endsWith(u'\n') ? QStringLiteral("\n") : QStringLiteral("\n\n");
        QString text =
            QStringLiteral("# Title\n\n") + element + blankLine + QStringLiteral("after *x*\n");
        const ParsedText parsed = MarkdownRecording::parse(text);
        QCOMPARE(parsed.elementCount(), size_t(3));
        // The title and its blank line take 9 characters. The row of brackets ends at 9 + 320,000
        // = 320,009, while the paragraph lines end at 9 + 322,000 - 1 = 322,008, since the last
        // line break is not part of the source.
        const qsizetype elementEnd = 9 + element.size() - (element.endsWith(u'\n') ? 1 : 0);
        QCOMPARE(parsed.sources[1], (SourceRange{9, elementEnd}));
        QCOMPARE(describe(parsed.element(2)), QStringLiteral("P( \"after \" EM( \"x\" ) )"));
        const QString described = describe(parsed.element(1));
        QVERIFY2(described.startsWith(head), qPrintable(described.left(200)));
        // Anchored at the end because the note about the size left out has to be the last
        // operation of the element, after the open blocks and spans have been closed.
        const QRegularExpressionMatch omitted =
            QRegularExpression(QStringLiteral(" OMITTED\\[(\\d+)\\]$")).match(described);
        QVERIFY2(omitted.hasMatch(), qPrintable(described.right(200)));
        const int omittedBytes = omitted.captured(1).toInt();
        // The head must be at most 256 KB and at least 128 KB, with one kilobyte of tolerance for
        // a rounded size. For 320,000 bytes the size left out therefore lies between 57,856 and
        // 189,952.
        QVERIFY(omittedBytes >= element.size() - 256 * 1024);
        QVERIFY(omittedBytes <= element.size() - 128 * 1024 + 1024);

        // Typing in the part left out changes the element only when the size left out crosses a
        // kilobyte, and then only it.
        MarkdownRecording recording;
        recording.update(text);
        // 2000 characters before the element's end, which is well inside the part left out, as at
        // least 57,856 bytes are.
        const qsizetype inTail = 9 + element.size() - 2000;
        const ParseChange typed = recording.update(QString(text).insert(inTail, u'x'));
        const bool sameNote = describe(recording.parsed().element(1)) == described;
        // An empty change is reported exactly when the note about the size stayed the same. Both
        // directions matter: an unneeded change redraws a huge element, a missing one leaves an
        // outdated size.
        QCOMPARE(typed.first == typed.oldEnd, sameNote);
        if (!sameNote)
            QCOMPARE(typed, (ParseChange{1, 2, 2}));
        // Undoes the typed letter, so that the random edits start from the recording of the
        // original text.
        recording.update(text);

        QRandomGenerator random(qHash(element));
        for (int step = 0; step < 30; ++step) {
            text = edited(text, random);
            recording.update(text);
            const ParsedText expected = MarkdownRecording::parse(text);
            if (recording.parsed().contiguousOps() != expected.contiguousOps() ||
                recording.parsed().sources != expected.sources) {
                qInfo().noquote() << "after step" << step;
                QCOMPARE(dump(recording.parsed()).left(2000), dump(expected).left(2000));
                QCOMPARE(recording.parsed().sources, expected.sources);
            }
        }
    }

    // What follows an element parsed up to its head reads as it reads after a short element of
    // the same kind, whatever container the element left open.
    void whatFollowsALongElementReadsAsUsual_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QString>("after");
        // These cover paragraphs, flat, ordered and nested lists, quotations, list items with
        // code, and indented code. Repeated, a piece forms one long element.
        const QStringList pieces = {
            QStringLiteral("words on a line\n"),   QStringLiteral("- item\n"),
            QStringLiteral("1. item\n"),           QStringLiteral("- a\n  - nested\n"),
            QStringLiteral("> quoted\n"),          QStringLiteral("- item\n\n      code\n"),
            QStringLiteral("    indented code\n"),
        };
        // Several of these can attach to the element before them: a numbered line to an ordered
        // list, indented text to a list item, --- as an underline to a paragraph. Those are the
        // cases where a head cut off early could mislead what comes next.
        const QStringList followers = {
            QStringLiteral("after *x*\n"),
            QStringLiteral("* another list\n"),
            QStringLiteral("2. ordered\n"),
            QStringLiteral("    indented code\n"),
            QStringLiteral("```\nfence\n```\n"),
            QStringLiteral("| a | b |\n|---|---|\n| c | d |\n"),
            QStringLiteral("<div>\nhtml\n</div>\n\npara\n"),
            QStringLiteral("---\n"),
            QStringLiteral("=== x\n"),
            QStringLiteral("[r]: /u\n\n[link][r]\n"),
        };
        for (const QString &piece : pieces) {
            for (const QString &follower : followers) {
                // An empty gap puts the follower on the very next line, a line break puts a blank
                // line in between. Seven pieces, ten followers and two gaps make 140 rows; line
                // breaks in the row names become slashes to keep the names on one line.
                for (const QString &gap : {QStringLiteral(""), QStringLiteral("\n")})
                    QTest::addRow("%s|%s|%s", qPrintable(QString(piece).replace(u'\n', u'/')),
                                  qPrintable(gap.size() ? "blank" : "next"),
                                  qPrintable(QString(follower).replace(u'\n', u'/')))
                        << piece << gap + follower;
            }
        }
    }

    void whatFollowsALongElementReadsAsUsual()
    {
        QFETCH(QString, piece);
        QFETCH(QString, after);
        const ParsedText shortOne = MarkdownRecording::parse(piece.repeated(3) + after);
        // The division aims at about 300,000 characters, past the head's size: a line of 16
        // characters is repeated 18,750 times.
        const ParsedText longOne =
            MarkdownRecording::parse(piece.repeated(int(300000 / piece.size())) + after);
        // Has to come before the loop, which uses indices of the short text on the long one.
        QCOMPARE(longOne.elementCount(), shortOne.elementCount());
        // Starts at 1 because element 0 is the repeated piece, whose content differs between the
        // two texts by design.
        for (size_t i = 1; i < shortOne.elementCount(); ++i)
            QCOMPARE(describe(longOne.element(i)), describe(shortOne.element(i)));
    }

    // An element whose head would read otherwise than the element is parsed whole: cut inside a
    // long address, opened otherwise (a line of stars cut into a rule, a list loose or a paragraph
    // underlined only further on), or read as more than one element.
    void elementWhoseHeadReadsOtherwiseIsParsedWhole_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("ending");
        // Longer than the largest head, so a cut would have to fall inside the address and the
        // image would no longer be one.
        const QString data = QString(300000, u'A');
        QTest::newRow("pasted image")
            << QStringLiteral("See ![logo](data:image/png;base64,") + data +
                   QStringLiteral(") here")
            << QStringLiteral("P( \"See \" IMG[data:image/png;base64,AAAA")
            << QStringLiteral("AAAA] \" here\" )");
        // A line of nothing but stars and spaces is a rule. The x at the far end makes it a
        // paragraph, so a head cut before it would read as a different kind of block.
        QTest::newRow("line of stars, spaced")
            << QStringLiteral("*** ").repeated(75000) + u'x' << QStringLiteral("P( \"*** ")
            << QStringLiteral("*** x\" )");
        // The paragraph line in front adds a second difference: cut short, the stars would be a
        // rule that ends the paragraph, and the head would hold two elements instead of one.
        QTest::newRow("line of stars, unspaced")
            << QStringLiteral("para\n") + QString(300000, u'*') + u'x'
            << QStringLiteral("P( \"para ****") << QStringLiteral("x\" )");
        // One blank line between items makes the whole list loose, so even the first item gets its
        // text wrapped in a paragraph, 280,000 characters before the cause.
        QTest::newRow("list loose further on")
            << QStringLiteral("- item\n").repeated(40000) + QStringLiteral("\n- last")
            << QStringLiteral("UL( LI[0]( P( \"item\" ) )")
            << QStringLiteral("LI[0]( P( \"last\" ) ) )");
        // The last line turns all the lines above it into a level 2 heading; seen from the head
        // alone they are a paragraph.
        QTest::newRow("paragraph underlined further on")
            << QStringLiteral("a line of a heading\n").repeated(14000) + QStringLiteral("---")
            << QStringLiteral("H[2]( \"a line of a heading a line")
            << QStringLiteral("a line of a heading\" )");
    }

    void elementWhoseHeadReadsOtherwiseIsParsedWhole()
    {
        QFETCH(QString, element);
        QFETCH(QString, opening);
        QFETCH(QString, ending);
        const ParsedText parsed = MarkdownRecording::parse(element + QStringLiteral("\n\nafter\n"));
        QCOMPARE(parsed.elementCount(), size_t(2));
        const QString described = describe(parsed.element(0));
        QVERIFY2(described.startsWith(opening), qPrintable(described.left(100)));
        // The real last words at the end, in place of a note about a size left out, show that the
        // element was recorded whole.
        QVERIFY2(described.endsWith(ending), qPrintable(described.right(100)));
        QCOMPARE(describe(parsed.element(1)), QStringLiteral("P( \"after\" )"));
    }

    // Every HTML5 name that ends in ';' is decoded, in text, link addresses and titles alike;
    // names without ';' and names HTML5 does not know stay as typed.
    void namedCharacterReferences_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("caron") << QStringLiteral("&Dcaron;") << QStringLiteral("P( \"Ď\" )");
        QTest::newRow("long name")
            << QStringLiteral("&HilbertSpace;") << QStringLiteral("P( \"ℋ\" )");
        QTest::newRow("symbols HTML 4 lacks")
            << QStringLiteral("&check; &star; &rightarrow;") << QStringLiteral("P( \"✓ ☆ →\" )");
        // The three kinds of space look alike in print, so the expected text spells them as code
        // points to keep them distinguishable.
        QTest::newRow("spaces") << QStringLiteral("a&emsp;b&ensp;c&thinsp;d")
                                << QStringLiteral("P( \"a\u2003b\u2002c\u2009d\" )");
        // &not; is a prefix of &notin;, so matching must take the name up to the semicolon and not
        // stop at the first known one.
        QTest::newRow("a name that begins another")
            << QStringLiteral("&notin; &not; &not") << QStringLiteral("P( \"∉ ¬ &not\" )");
        QTest::newRow("unknown names and wrong case")
            << QStringLiteral("&nosuchname; &DCARON; &amp")
            << QStringLiteral("P( \"&nosuchname; &DCARON; &amp\" )");
        // A single name may stand for two code points, here a sign followed by a combining stroke,
        // so decoding cannot assume one character per name.
        QTest::newRow("two code points")
            << QStringLiteral("&NotEqualTilde;") << QStringLiteral("P( \"≂̸\" )");
        // Code point 0 is not allowed in a document and becomes the replacement character U+FFFD.
        QTest::newRow("numeric references")
            << QStringLiteral("&#65;&#x42;&#0;") << QStringLiteral("P( \"AB\uFFFD\" )");
        // Known and unknown names are mixed in both fields, so one that is unknown must not keep
        // its neighbours from being decoded.
        QTest::newRow("in a link address and title")
            << QStringLiteral("[x](http://h/?a=1&amp;b=&star; \"&check; &NotEqualTilde; &bogus;\")")
            << QStringLiteral("P( A[http://h/?a=1&b=☆|✓ ≂̸ &bogus;]( \"x\" ) )");
        QTest::newRow("in a reference definition")
            << QStringLiteral("[x][r]\n\n[r]: /&Dcaron; '&HilbertSpace;'")
            << QStringLiteral("P( A[/Ď|ℋ]( \"x\" ) )");
        QTest::newRow("in code they stay as typed")
            << QStringLiteral("`&check;`") << QStringLiteral("P( CODE( \"&check;\" ) )");
    }

    void namedCharacterReferences()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        QCOMPARE(describe(markdown), expected);
    }

    void syntax_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("single tildes do not strike through")
            << QStringLiteral("~one~") << QStringLiteral("P( \"~one~\" )");
        QTest::newRow("double tildes strike through")
            << QStringLiteral("~~two~~") << QStringLiteral("P( DEL( \"two\" ) )");
        // The single tildes outside and inside the pair stay text, and the inner one must not end
        // the struck-out span early.
        QTest::newRow("single tildes around a double pair")
            << QStringLiteral("about ~5 ~~or 3~4~~ min")
            << QStringLiteral("P( \"about ~5 \" DEL( \"or 3~4\" ) \" min\" )");
        QTest::newRow("escaped and tripled tildes")
            << QStringLiteral("\\~a~ ~~~b~~~") << QStringLiteral("P( \"~a~ ~~~b~~~\" )");
        QTest::newRow("a tilde in a link address")
            << QStringLiteral("[x](/~u?a&amp;b) www.example.org/~v")
            << QStringLiteral("P( A[/~u?a&b|]( \"x\" ) \" \" A[http://www.example.org/~v|]( "
                              "\"www.example.org/~v\" ) )");
        QTest::newRow("a tilde in a reference label") << QStringLiteral("[x][a~b]\n\n[a~b]: /t~u")
                                                      << QStringLiteral("P( A[/t~u|]( \"x\" ) )");
        // The pair with the next row: an address becomes a link when angle brackets mark it, not
        // by its form alone.
        QTest::newRow("bare e-mail address is text")
            << QStringLiteral("me@example.com") << QStringLiteral("P( \"me@example.com\" )");
        QTest::newRow("e-mail address in angle brackets is a link")
            << QStringLiteral("<me@example.com>")
            << QStringLiteral("P( A[mailto:me@example.com|]( \"me@example.com\" ) )");
        QTest::newRow("bare web addresses are links")
            << QStringLiteral("http://a.example/x ftp://b.example www.c.example")
            << QStringLiteral("P( A[http://a.example/x|]( \"http://a.example/x\" ) \" \" "
                              "A[ftp://b.example|]( \"ftp://b.example\" ) \" \" "
                              "A[http://www.c.example|]( \"www.c.example\" ) )");
        QTest::newRow("fenced code keeps a leading tab")
            << QStringLiteral("```\n\tfoo\n  \tbar\t\n\t\n```")
            << QStringLiteral("CODE( \"\\tfoo\\n  \\tbar\\t\\n\\t\\n\" )");
        // Up to four columns are removed from a line, however they are made up: one tab, four
        // spaces, or two spaces and a tab that reaches column 4. What follows those columns is
        // kept, so the second tab on the next line survives.
        QTest::newRow("indented code loses only its indentation")
            << QStringLiteral("\tfoo\n\t\tbar\n    \tbaz\n  \tqux")
            << QStringLiteral("CODE( \"foo\\n\\tbar\\n\\tbaz\\nqux\\n\" )");
        QTest::newRow("code in a list item keeps its tab")
            << QStringLiteral("- a\n\n  ```\n  \tx\n  ```")
            << QStringLiteral("UL( LI[0]( P( \"a\" ) CODE( \"\\tx\\n\" ) ) )");
        // The fence is indented by two columns, so two are taken from the content as well. The tab
        // spans four, and the two that are left turn into spaces.
        QTest::newRow("a tab the fence's indentation takes part of")
            << QStringLiteral("  ```\n\tx\n  ```") << QStringLiteral("CODE( \"  x\\n\" )");
        QTest::newRow("code in a quote") << QStringLiteral("> ```\n> \tx\n> ```")
                                         << QStringLiteral("QUOTE( CODE( \"\\tx\\n\" ) )");
        // The decoded text joins the words around it in one text operation, just as if it had been
        // typed there.
        QTest::newRow("data text image is its text")
            << QStringLiteral("a ![x](data:text/plain,Hello%20World) b")
            << QStringLiteral("P( \"a Hello World b\" )");
        QTest::newRow("data text image in base64")
            << QStringLiteral("![x](data:text/plain;base64,SGVsbG8=)")
            << QStringLiteral("P( \"Hello\" )");
        // The same kind of letter needs different decoding in the two images: the first gives
        // UTF-8 bytes as percent escapes, the second names another charset and is in base64.
        QTest::newRow("data text image with a charset")
            << QStringLiteral("![x](data:text/plain;charset=utf-8,%E4%B8%AD) "
                              "![y](data:text/html;charset=ISO-8859-1;base64,6Q==)")
            << QStringLiteral("P( \"中 é\" )");
        QTest::newRow("data address without a type is text")
            << QStringLiteral("![x](data:,plain)") << QStringLiteral("P( \"plain\" )");
        QTest::newRow("data picture stays a picture")
            << QStringLiteral("![x](data:image/png;base64,iVBORw0K)")
            << QStringLiteral("P( IMG[data:image/png;base64,iVBORw0K] )");
        // The picture vanishes but the spaces on both sides stay, hence two of them between the
        // letters.
        QTest::newRow("data of another type shows nothing")
            << QStringLiteral("a ![x](data:application/pdf;base64,JVBE) b")
            << QStringLiteral("P( \"a  b\" )");
        QTest::newRow("data text image in a link") << QStringLiteral("[![x](data:,hi)](http://h)")
                                                   << QStringLiteral("P( A[http://h|]( \"hi\" ) )");
    }

    void syntax()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        QCOMPARE(describe(markdown), expected);
    }

    // Every operation, of every md4c type, reads back as it was written: its kind, its type and
    // the fields its payload carries, the others empty, and no byte more or less.
    void everyOperationReadsBackAsWritten_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<unsigned>("type");
        // The names are taken by reference so that they remain arrays and std::size() gives their
        // length. The index serves as the type, which ties the rows to the order of the two name
        // tables.
        const auto addTypes = [](Op op, const char *kind, const auto &names) {
            for (unsigned type = 0; type < std::size(names); ++type)
                QTest::addRow("%s %s", kind, names[type]) << int(op) << type;
        };
        addTypes(Op::enterBlock, "enter", blockNames);
        addTypes(Op::leaveBlock, "leave", blockNames);
        addTypes(Op::enterSpan, "enter", spanNames);
        addTypes(Op::leaveSpan, "leave", spanNames);
        // The values are cast and suffixed to match the column types exactly, because Qt Test
        // rejects a value of a different type than its column.
        QTest::newRow("text") << int(Op::text) << 0u;
        QTest::newRow("image") << int(Op::image) << 0u;
        QTest::newRow("omitted") << int(Op::omitted) << 0u;
    }

    void everyOperationReadsBackAsWritten()
    {
        QFETCH(int, op);
        QFETCH(unsigned, type);
        // Distinct numbers reveal fields that were swapped. 70000 does not fit in 16 bits and
        // 0xFFFFFFFF fills 32, so a number stored too narrowly would come back changed; the empty
        // and the multi-byte string check lengths counted in bytes.
        const OpFields written{1, 2, 3, 70000, 5, 6, 0xFFFFFFFF, "/href", "", "中文 text", "a.png"};
        // Built from the same payload description that the operation is expected to follow: fields
        // it does not list keep their defaults, so reading back a value for one of them counts as
        // a failure.
        OpFields carried;
        for (const OpField &field : opPayload(Op(op), type)) {
            if (field.number)
                carried.*field.number = written.*field.number;
            else if (field.bytes)
                carried.*field.bytes = written.*field.bytes;
        }
        OpFields after;
        after.omittedBytes = 42;
        std::string ops;
        OpWriter writer(ops);
        writer.write(Op(op), type, written);
        // A second operation behind the first acts as a marker. If the reader took a byte too many
        // or too few for the first, this one would not come back with its 42.
        writer.write(Op::omitted, 0, after);

        OpReader reader(ops);
        const ReadOp read = reader.next();
        QCOMPARE(int(read.op), op);
        QCOMPARE(read.type, type);
        QVERIFY(read.fields == carried);
        QVERIFY(!reader.atEnd());
        const ReadOp next = reader.next();
        QCOMPARE(int(next.op), int(Op::omitted));
        QCOMPARE(next.fields.omittedBytes, 42u);
        QVERIFY(reader.atEnd());
    }

    // However md4c cuts a run of text, it is recorded as one operation, so that equal texts are
    // equal bytes; an operation between two texts keeps them apart.
    void textsInARowAreOneOperation()
    {
        std::string ops;
        OpWriter writer(ops);
        writer.appendText("one ");
        // An empty piece must leave no trace, neither an operation of its own nor a break between
        // its neighbours.
        writer.appendText("");
        writer.appendText("run");
        // Ends the first run: the next text has to become a new operation and not be added to "one
        // run".
        writer.write(Op::enterSpan, MD_SPAN_EM);
        writer.appendText("two");
        writer.write(Op::leaveSpan, MD_SPAN_EM);
        QCOMPARE(describe(ops), QStringLiteral("\"one run\" EM( \"two\" )"));

        // Descriptions alone could hide a difference in encoding, so the bytes of the run built in
        // three calls are compared with those written in one.
        std::string whole;
        OpWriter(whole).appendText("one run");
        QCOMPARE(ops.substr(0, whole.size()), whole);
    }
};

// Runs the tests with a core application, so no display is needed. The generated moc file is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestMarkdownRecording)
#include "tst_recording.moc"
