/*
 * Checks which words of a Markdown text the spell scanner marks, and where their ranges stand. The
 * scanner sees one line at a time, so markedWords() splits the text and hands the state left by
 * one line on to the next; fences and front matter depend on that chain. The rows of the table
 * pair a text with the words expected from it. Ranges themselves are compared in one separate
 * test, since the table sees only the text they cover.
 */
#include "editor/spell_scanner.h"

#include <QTest>

namespace {

// The words of `text` as the scanner marks them, line after line, each as the text its range
// covers, with the line it stands on when the text has several.
QStringList markedWords(const QString &text)
{
    QStringList marked;
    // A default state stands for the start of a document, which is what lets a first line of `---`
    // or `+++` open front matter.
    SpellScanner::LineState state;
    const QStringList lines = text.split(u'\n');
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QString &line = lines[number];
        // words() needs the state from before this line, so the state may move on only after the
        // loop. Swapping the two steps would read an opening fence as if it already stood inside
        // its block.
        for (const SpellScanner::WordRange &range : SpellScanner::words(line, state)) {
            const QString word = line.mid(range.start, range.length);
            marked.append(lines.size() > 1 ? QString::number(number + 1) + u':' + word : word);
        }
        state = SpellScanner::stateAfter(line, state);
    }
    return marked;
}

} // namespace

class TestSpellScanner : public QObject
{
    Q_OBJECT

private slots:
    void marksTheWordsOfProse_data();
    void marksTheWordsOfProse();
    void rangesStandWhereTheWordsAre();
};

void TestSpellScanner::marksTheWordsOfProse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    using L = QStringList;
    QTest::newRow("plain sentence")
        << "This sentense has a word." << L{"This", "sentense", "has", "a", "word"};
    QTest::newRow("heading, list item and quote")
        << "## Title here\n- item one\n> quoted text"
        << L{"1:Title", "1:here", "2:item", "2:one", "3:quoted", "3:text"};
    // No spaces part the scripts here, so a change of script alone has to end a word: `用Qt写` gives
    // just `Qt`.
    QTest::newRow("Chinese is left out, English among it is not")
        << "中文不检查。用Qt写english博客" << L{"Qt", "english"};
    QTest::newRow("Japanese and Korean are left out") << "ひらがな 한국어 word" << L{"word"};
    QTest::newRow("code span") << "This `codde` stays." << L{"This", "stays"};
    QTest::newRow("double backtick span holds a backtick") << "a ``x ` codde`` b" << L{"a", "b"};
    QTest::newRow("unclosed backtick is text") << "a `wrd" << L{"a", "wrd"};
    // The fence lines give no words either, so the `cpp` after the opening backticks is missing
    // from the result too.
    QTest::newRow("fenced code block")
        << "before\n```cpp\nint codde;\n```\nafter" << L{"1:before", "5:after"};
    QTest::newRow("tilde fence needs its own kind to close")
        << "~~~\nxx ```\nnope\n~~~\nyes" << L{"5:yes"};
    QTest::newRow("indented code") << "    int codde = 1;" << L{};
    // Four spaces make the row above code, but the same indent before a list marker is still
    // prose.
    QTest::newRow("nested list item is prose") << "    - nested item" << L{"nested", "item"};
    QTest::newRow("link text is checked, its address is not")
        << "see [the docz](https://exampel.com/pathh \"titel\") now"
        << L{"see", "the", "docz", "now"};
    QTest::newRow("image alt text is checked, its address is not")
        << "![a pictre](imgs/phooto.png)" << L{"a", "pictre"};
    QTest::newRow("autolink") << "go <https://exampel.com> now" << L{"go", "now"};
    QTest::newRow("bare address, e-mail and path")
        << "www.exampel.com mee@exampel.org ~/docs/fiel C:\\Userz\\x foo.txt ok" << L{"ok"};
    QTest::newRow("HTML tags and entities")
        << "<span class=\"clss\">Text</span> &nbsp; &amp;" << L{"Text"};
    QTest::newRow("reference definition address")
        << "[id]: https://exampel.com \"Titel\"" << L{"id"};
    QTest::newRow("front matter keys are left out, values are checked")
        << "---\ntitel: My postt\ntagz:\n---\nbody" << L{"2:My", "2:postt", "5:body"};
    QTest::newRow("TOML front matter") << "+++\ntitel = \"Helo\"\n+++" << L{"2:Helo"};
    QTest::newRow("rule later on opens no front matter")
        << "text\n---\nmore" << L{"1:text", "3:more"};
    QTest::newRow("words with digits or underscores")
        << "mp3 h264 snake_case 2nd word" << L{"word"};
    // HTML and NASA have four letters and are skipped; ABCDEF has six and is marked.
    QTest::newRow("all caps up to five letters") << "HTML NASA ABCDEF Word" << L{"ABCDEF", "Word"};
    QTest::newRow("emphasis marks around words")
        << "**boldd** _itallic_ ~~strek~~" << L{"boldd", "itallic", "strek"};
    QTest::newRow("apostrophes inside words stay, quotes around them go")
        << "don't 'quotd' it\u2019s" << L{"don't", "quotd", "it\u2019s"};
    QTest::newRow("hyphenated words are two words") << "well-knwon" << L{"well", "knwon"};
    QTest::newRow("escaped marks are no path") << "\\*starr\\*" << L{"starr"};
    QTest::newRow("table cells") << "| nam | valeu |" << L{"nam", "valeu"};
    QTest::newRow("accented Latin letters") << "café naïve" << L{"café", "naïve"};
    QTest::newRow("nothing") << "" << L{};
}

void TestSpellScanner::marksTheWordsOfProse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(markedWords(text), words);
}

void TestSpellScanner::rangesStandWhereTheWordsAre()
{
    // The code span is skipped but still counts towards positions: `ef` starts at 8, measured from
    // the start of the line and not from the end of the span.
    const QString line = QStringLiteral("ab `cd` ef");
    const QList<SpellScanner::WordRange> expected{{0, 2}, {8, 2}};
    QCOMPARE(SpellScanner::words(line, {}), expected);
}

QTEST_GUILESS_MAIN(TestSpellScanner)
#include "tst_spell_scanner.moc"
