/*
 * Checks parseFrontMatter, which reads a YAML or TOML block at the very start of a text. For the
 * first test, described() flattens the result into a list of strings, so that one comparison
 * covers the format, the offset where the block ends, the entries in their order and the sign that
 * more were left out. The second test takes blocks that are recognised but cannot be parsed and
 * looks at the result directly, since described() leaves the parsed flag out.
 */
#include "markdown/front_matter.h"

#include <QTest>

namespace {

// "yaml" or "toml", the end of the block, then "key=value" for each entry; "none" without a block.
QStringList described(const QString &text)
{
    const std::optional<FrontMatter> frontMatter = parseFrontMatter(text);
    if (!frontMatter)
        return {QStringLiteral("none")};
    // The end is an offset into the text, just after the closing line and its line break: for
    // "---", "a: 1", "..." and "body" on lines of their own it is 4 + 5 + 4 = 13, where "body"
    // begins.
    QStringList lines{frontMatter->format == FrontMatter::Format::yaml ? QStringLiteral("yaml")
                                                                       : QStringLiteral("toml"),
                      QString::number(frontMatter->end)};
    for (const FrontMatter::Entry &entry : frontMatter->entries)
        lines << entry.key + u'=' + entry.value;
    if (frontMatter->moreEntries)
        lines << QStringLiteral("…more");
    return lines;
}

// Gives count lines, with %1 in each replaced by 0 to count - 1, so 60 lines end with number 59.
QString lines(qsizetype count, const QString &line)
{
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += line.arg(i) + u'\n';
    return text;
}

} // namespace

class TestFrontMatter : public QObject
{
    Q_OBJECT

private slots:
    void detection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // Values stay text: the date and false are not converted. The quotes go, and the # in the
        // address starts no comment, since no blank stands before it.
        QTest::newRow("YAML keys and values as written")
            << QStringLiteral("---\ntitle: \"Hello: world\"\ndate: 2024-05-01\ndraft: false\n"
                              "url: http://x/?a=1#top\n---\n# Body\n")
            << QStringList{"yaml",
                           "83",
                           "title=Hello: world",
                           "date=2024-05-01",
                           "draft=false",
                           "url=http://x/?a=1#top"};
        QTest::newRow("YAML closed by dots")
            << QStringLiteral("---\na: 1\n...\nbody") << QStringList{"yaml", "13", "a=1"};
        QTest::newRow("YAML lists in both forms")
            << QStringLiteral("---\ntags: [one, 'two', \"three, four\"]\ncategories:\n- a\n- b\n"
                              "authors:\n  - x\n  - y\n---\n")
            << QStringList{"yaml", "83", "tags=one, two, three, four", "categories=a, b",
                           "authors=x, y"};
        QTest::newRow("YAML nested map as paths")
            << QStringLiteral("---\nparams:\n  color: red\n  size:\n    w: 1\nnext: 2\n---\n")
            << QStringList{"yaml", "54", "params.color=red", "params.size.w=1", "next=2"};
        // The | form keeps its line breaks, the > form joins its lines with a blank; both keep the
        // last line feed.
        QTest::newRow("YAML block scalars and comments")
            << QStringLiteral("---\n# a comment\nsummary: |\n  line one\n  line two\n"
                              "folded: >\n  one\n  two\n---\n")
            << QStringList{"yaml", "75", "summary=line one\nline two\n", "folded=one two\n"};
        QTest::newRow("YAML quoted strings with escapes and colons")
            << QStringLiteral(
                   "---\ntitle: \"Tab\\there: \\\"q\\\" \\u4e2d\"\nsingle: 'it''s: ok'\n---\n")
            << QStringList{"yaml", "61", "title=Tab\there: \"q\" 中", "single=it's: ok"};
        // A map inside a list gets no path as nested maps do; it is shown in braces, and a list
        // inside a list in brackets.
        QTest::newRow("YAML list of maps in one line")
            << QStringLiteral("---\nauthors:\n- name: a\n  mail: b\n- [x, y]\n---\n")
            << QStringList{"yaml", "46", "authors={name: a, mail: b}, [x, y]"};
        QTest::newRow("YAML flow list over lines") << QStringLiteral("---\ntags: [a,\n  b]\n---\n")
                                                   << QStringList{"yaml", "23", "tags=a, b"};
        QTest::newRow("TOML keys, strings, arrays and tables")
            << QStringLiteral("+++\ntitle = \"Hello\"\ndate = 2024-05-01T10:00:00Z\n"
                              "tags = ['a', \"b\"]\nlist = [\n  1,\n  2,\n]\n[params]\nx = 1\n"
                              "y = \"z\"\n+++\nBody")
            << QStringList{"toml",      "114",       "title=Hello", "date=2024-05-01T10:00:00Z",
                           "tags=a, b", "list=1, 2", "params.x=1",  "params.y=z"};
        QTest::newRow("TOML multi-line string")
            << QStringLiteral("+++\nabout = \"\"\"\nfirst\nsecond\"\"\"\n+++\n")
            << QStringList{"toml", "36", "about=first\nsecond"};
        // Neither level is in alphabetical order, so a table that sorted its keys would fail here.
        QTest::newRow("TOML keys in the order written, inline tables as paths")
            << QStringLiteral("+++\nzeta = 1\nalpha = { b = 2, a = 'x' }\n+++\n")
            << QStringList{"toml", "44", "zeta=1", "alpha.b=2", "alpha.a=x"};
        QTest::newRow("TOML is not closed by dashes")
            << QStringLiteral("+++\na = 1\n---\n") << QStringList{"none"};
        QTest::newRow("YAML is not closed by pluses")
            << QStringLiteral("---\na: 1\n+++\n") << QStringList{"none"};
        QTest::newRow("unclosed block")
            << QStringLiteral("---\ntitle: x\n\nbody") << QStringList{"none"};
        const QString longest = QStringLiteral("---\n") + lines(198, QStringLiteral("# line %1")) +
                                QStringLiteral("---\n");
        QTest::newRow("closing line 200 is in time")
            << longest << QStringList{"yaml", QString::number(longest.size())};
        QTest::newRow("closing line beyond 200 lines")
            << QStringLiteral("---\n") + lines(199, QStringLiteral("line %1")) +
                   QStringLiteral("---\n")
            << QStringList{"none"};
        // Carriage returns count towards the end, 5 + 10 + 7 + 5 + 5 + 5 = 37, but are not part of
        // the values.
        QTest::newRow("CRLF lines")
            << QStringLiteral("---\r\ntitle: x\r\ntags:\r\n- a\r\n- b\r\n---\r\nbody")
            << QStringList{"yaml", "37", "title=x", "tags=a, b"};
        QTest::newRow("empty block") << QStringLiteral("---\n---\n") << QStringList{"yaml", "8"};
        QTest::newRow("whole text, no line after the block")
            << QStringLiteral("+++\n+++") << QStringList{"toml", "7"};
        QTest::newRow("byte order mark and spaces after the marks")
            << QStringLiteral("\uFEFF---  \na: b\n--- \n") << QStringList{"yaml", "17", "a=b"};
        QTest::newRow("not at the start")
            << QStringLiteral("\n---\na: b\n---\n") << QStringList{"none"};
        QTest::newRow("indented opening line")
            << QStringLiteral(" ---\na: b\n---\n") << QStringList{"none"};
        QTest::newRow("a rule with more dashes")
            << QStringLiteral("----\na\n----\n") << QStringList{"none"};
        const QString many =
            QStringLiteral("---\n") + lines(60, QStringLiteral("k%1: v")) + QStringLiteral("---\n");
        QStringList first50{"yaml", QString::number(many.size())};
        // Of the keys k0 to k59 only k0 to k49 come back; moreEntries tells of the other ten.
        for (int i = 0; i < 50; ++i)
            first50 << QStringLiteral("k%1=v").arg(i);
        QTest::newRow("keys beyond the first 50") << many << first50 + QStringList{"…more"};
        QTest::newRow("long value cut with an ellipsis")
            << QStringLiteral("---\nlong: ") + QString(300, u'x') + QStringLiteral("\n---\n")
            << QStringList{"yaml", "315", QStringLiteral("long=") + QString(200, u'x') + u'…'};
        // The cut is made in the joined text: 40 times the five characters of "abc, " are the 200
        // that remain. The end adds up the 13 characters of the opening line, the key and the last
        // item with its bracket, 500 for the other items and 5 for a line feed and the closing
        // line.
        QTest::newRow("long list cut with an ellipsis")
            << QStringLiteral("---\ntags: [") + QStringLiteral("abc, ").repeated(100) +
                   QStringLiteral("z]\n---\n")
            << QStringList{"yaml", QString::number(13 + 500 + 5),
                           QStringLiteral("tags=") + QStringLiteral("abc, ").repeated(40) + u'…'};
    }

    void detection()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(described(text), expected);
    }

    // A block that does not parse, however it was built, costs little and shows as written.
    void unparsableBlockShowsItsLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("YAML syntax")
            << QStringLiteral("---\ntitle: [open\n---\nbody") << QStringLiteral("title: [open");
        QTest::newRow("TOML syntax")
            << QStringLiteral("+++\ntitle = \n+++\n") << QStringLiteral("title = ");
        QTest::newRow("duplicate keys")
            << QStringLiteral("---\na: 1\na: 2\n---\n") << QStringLiteral("a: 1");
        QTest::newRow("duplicate nested keys")
            << QStringLiteral("---\np:\n  a: 1\n  a: 2\n---\n") << QStringLiteral("p:");
        // Valid YAML, but a list at the top has no keys, so the block counts as not parsed.
        QTest::newRow("no map") << QStringLiteral("---\n- a\n- b\n---\n") << QStringLiteral("- a");
        // a0 holds nine strings and each later list nine references to the one before, up to a9,
        // which written out would hold 9 to the power of 10, about 3.5 billion, strings.
        QString laughs = QStringLiteral("a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n");
        for (int level = 1; level < 10; ++level) {
            QStringList aliases;
            for (int i = 0; i < 9; ++i)
                aliases << QStringLiteral("*a%1").arg(level - 1);
            laughs += QStringLiteral("a%1: &a%1 [%2]\n").arg(level).arg(aliases.join(u','));
        }
        QTest::newRow("aliases that expand a billion times")
            << QStringLiteral("---\n") + laughs + QStringLiteral("---\n")
            << laughs.section(u'\n', 0, 0);
        // A parser that called itself for each bracket would go 10,000 calls deep. The expected
        // value is cut to 200 characters: "a: " and 197 brackets, then an ellipsis.
        const QString deep = QStringLiteral("a: ") + QString(10000, u'[') + QString(10000, u']');
        QTest::newRow("10,000 nesting levels")
            << QStringLiteral("---\n") + deep + QStringLiteral("\n---\n")
            << deep.first(200) + QChar(0x2026);
        const QString deepToml =
            QStringLiteral("a = ") + QString(10000, u'[') + QString(10000, u']');
        QTest::newRow("10,000 nesting levels in TOML")
            << QStringLiteral("+++\n") + deepToml + QStringLiteral("\n+++\n")
            << deepToml.first(200) + QChar(0x2026);
        // The scalar is well-formed YAML, and the row still expects a block that is not parsed.
        const QString huge = QStringLiteral("title: ") + QString(1 << 20, u'x');
        QTest::newRow("1 MB scalar") << QStringLiteral("---\n") + huge + QStringLiteral("\n---\n")
                                     << huge.first(200) + QChar(0x2026);
        QTest::newRow("tab indentation")
            << QStringLiteral("---\na:\n\tb: 1\n---\n") << QStringLiteral("a:");
    }

    void unparsableBlockShowsItsLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, firstLine);
        const std::optional<FrontMatter> frontMatter = parseFrontMatter(text);
        // QVERIFY returns from the test when it fails, so this check and the one for empty entries
        // must come before the lines that dereference the result and take its first entry.
        QVERIFY(frontMatter);
        QVERIFY(!frontMatter->parsed);
        QVERIFY(!frontMatter->entries.isEmpty());
        QCOMPARE(frontMatter->entries.first(),
                 (FrontMatter::Entry{QStringLiteral("（无法解析的前言）"), firstLine}));
        QVERIFY(!frontMatter->value(QStringLiteral("title")));
        // Entries after the first carry no key; with a single entry sliced(1) is empty and the
        // loop does nothing.
        for (const FrontMatter::Entry &entry : frontMatter->entries.sliced(1))
            QCOMPARE(entry.key, QString());
    }
};

QTEST_GUILESS_MAIN(TestFrontMatter)
#include "tst_front_matter.moc"
