/*
 * Runs FormatMarkdown::convertToMarkdown on short texts and checks the text it returns, the length
 * of what it inserted and a cursor index; a last test checks the keys, icons and names of the
 * editor actions. Most tests come in pairs: Qt Test calls the slot ending in _data to fill a
 * table, then runs the slot of the same name once per row, where QFETCH reads the columns by name
 * and type. A column and its QFETCH must therefore change together.
 */
#include "editor/formatting.h"

#include <QTest>

#include <stdexcept>

// Makes EditorAction known to Qt's meta-type system, which the table columns need to store it.
Q_DECLARE_METATYPE(EditorAction)

class TestFormatMarkdown : public QObject
{
    Q_OBJECT

private slots:
    void worksOnHelloWorld_data();
    void worksOnHelloWorld();
    void offsetsInEitherOrderGiveTheSameResult_data();
    void offsetsInEitherOrderGiveTheSameResult();
    void worksOnTextsOfTheirOwn_data();
    void worksOnTextsOfTheirOwn();
    void headingLevels_data();
    void headingLevels();
    void neverRecognisesExistingMarkup();
    void emptyTextWithCursorAtZero();
    void rejectsOffsetsOutsideTheText_data();
    void rejectsOffsetsOutsideTheText();
    void rejectsCommands_data();
    void rejectsCommands();
    void keysIconsAndNamesCoverEveryAction();
};

// Offsets 6 and 11 select "world"; 6 and 6 are a bare cursor in front of it. insertedLength counts
// what stands in place of the selection, the selected text included: bold gives 2 + 5 + 2 = 9 for
// the selection and 2 + 2 = 4 for the cursor.
void TestFormatMarkdown::worksOnHelloWorld_data()
{
    QTest::addColumn<EditorAction>("type");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<int>("insertedLength");
    QTest::addColumn<int>("replaceCursorIndex");

    using T = EditorAction;
    QTest::newRow("bold selection") << T::bold << 6 << 11 << "Hello **world**" << 9 << 2;
    QTest::newRow("bold cursor") << T::bold << 6 << 6 << "Hello ****world" << 4 << 2;
    QTest::newRow("italic selection") << T::italic << 6 << 11 << "Hello _world_" << 7 << 1;
    QTest::newRow("italic cursor") << T::italic << 6 << 6 << "Hello __world" << 2 << 1;
    QTest::newRow("strikethrough selection")
        << T::strikethrough << 6 << 11 << "Hello ~~world~~" << 9 << 2;
    QTest::newRow("strikethrough cursor")
        << T::strikethrough << 6 << 6 << "Hello ~~~~world" << 4 << 2;
    // The selected word serves as both text and address, so 7 + 7 = 14 characters go in. Counted
    // back from the end of the insertion, index 3 in the bare "[]()" lies between the square
    // brackets.
    QTest::newRow("link selection") << T::link << 6 << 11 << "Hello [world](world)" << 14 << 3;
    QTest::newRow("link cursor") << T::link << 6 << 6 << "Hello []()world" << 4 << 3;
    QTest::newRow("image selection") << T::image << 6 << 11 << "Hello ![world](world)" << 15 << 3;
    QTest::newRow("image cursor") << T::image << 6 << 6 << "Hello ![]()world" << 5 << 3;
    QTest::newRow("code selection") << T::code << 6 << 11 << "Hello ```world```" << 11 << 3;
    QTest::newRow("code cursor") << T::code << 6 << 6 << "Hello ``````world" << 6 << 3;
    QTest::newRow("title selection") << T::title << 6 << 11 << "Hello ## world" << 8 << 0;
    QTest::newRow("title cursor") << T::title << 6 << 6 << "Hello ## world" << 3 << 0;
    QTest::newRow("list selection") << T::list << 6 << 11 << "Hello * world" << 7 << 0;
    QTest::newRow("list cursor") << T::list << 6 << 6 << "Hello * world" << 2 << 0;
    QTest::newRow("blockquote selection") << T::blockquote << 6 << 11 << "Hello > world" << 7 << 0;
    QTest::newRow("blockquote cursor") << T::blockquote << 6 << 6 << "Hello > world" << 2 << 0;
    // "Hello " stands before the rule on its line: one more line feed keeps it from underlining
    // "Hello" into a heading.
    QTest::newRow("separator selection")
        << T::separator << 6 << 11 << "Hello \n\n------\nworld" << 14 << 0;
    QTest::newRow("separator cursor")
        << T::separator << 6 << 6 << "Hello \n\n------\nworld" << 9 << 0;
    QTest::newRow("code on everything") << T::code << 0 << 11 << "```Hello world```" << 17 << 3;
}

void TestFormatMarkdown::worksOnHelloWorld()
{
    QFETCH(EditorAction, type);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, newText);
    QFETCH(int, insertedLength);
    QFETCH(int, replaceCursorIndex);

    // The last argument is the heading level. It is passed for every row, but only the title rows
    // expect a text that shows it.
    const ResultMarkdown result =
        FormatMarkdown::convertToMarkdown(type, QStringLiteral("Hello world"), start, end, 2);
    QCOMPARE(result.newText, newText);
    QCOMPARE(result.insertedLength, insertedLength);
    QCOMPARE(result.replaceCursorIndex, replaceCursorIndex);
}

void TestFormatMarkdown::offsetsInEitherOrderGiveTheSameResult_data()
{
    QTest::addColumn<EditorAction>("type");
    for (EditorAction type : allEditorActions) {
        // The comparison follows the values of the enumerators: an action with the value of clean
        // or a higher one gets no row. The commands must stay out, since rejectsCommands() expects
        // convertToMarkdown to throw for them.
        if (type < EditorAction::clean)
            QTest::newRow(qPrintable(toString(type))) << type;
    }
}

void TestFormatMarkdown::offsetsInEitherOrderGiveTheSameResult()
{
    QFETCH(EditorAction, type);
    const QString text = QStringLiteral("Hello world");
    QCOMPARE(FormatMarkdown::convertToMarkdown(type, text, 11, 6, 3),
             FormatMarkdown::convertToMarkdown(type, text, 6, 11, 3));
}

void TestFormatMarkdown::worksOnTextsOfTheirOwn_data()
{
    QTest::addColumn<EditorAction>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<int>("insertedLength");
    QTest::addColumn<int>("replaceCursorIndex");

    using T = EditorAction;
    // The prefix goes in front of each selected line, so the length is that of the text plus 2 per
    // line: 5 + 3 times 2 = 11.
    QTest::newRow("list on three lines")
        << T::list << "a\nb\nc" << 0 << 5 << "* a\n* b\n* c" << 11 << 0;
    QTest::newRow("quote on three lines")
        << T::blockquote << "a\nb\nc" << 0 << 5 << "> a\n> b\n> c" << 11 << 0;
    // A line feed at the end of the selection starts one more line, which gets its prefix too: 2 +
    // 2 times 2 = 6.
    QTest::newRow("trailing line feed gives an empty last line") << T::list << "x\n"
                                                                 << 0 << 2 << "* x\n* " << 6 << 0;
    QTest::newRow("empty selection") << T::list << "" << 0 << 0 << "* " << 2 << 0;
    QTest::newRow("two line feeds keep the empty line between")
        << T::blockquote << "a\n\nb" << 0 << 4 << "> a\n> \n> b" << 10 << 0;
    // Lines are split at the line feed alone; the carriage return counts as the last character of
    // its line.
    QTest::newRow("carriage return stays with its line")
        << T::list << "a\r\nb" << 0 << 4 << "* a\r\n* b" << 8 << 0;
    // Offsets 1 to 4 cover "b", the line feed and "c". The first prefix is put where the selection
    // starts, not at the start of its line; the next line gets its prefix at the beginning.
    QTest::newRow("first prefix lands mid-line")
        << T::list << "ab\ncd" << 1 << 4 << "a* b\n* cd" << 7 << 0;
    // A selection with a line feed in it puts the fences on lines of their own: 3 + 1 + 5 + 1 + 3
    // = 13. The next two rows come to 14, as one more line feed parts a fence from other text on
    // its line.
    QTest::newRow("code on two whole lines")
        << T::code << "l1\nl2" << 0 << 5 << "```\nl1\nl2\n```" << 13 << 3;
    QTest::newRow("code starting mid-line gets a line break first")
        << T::code << "say l1\nl2" << 4 << 9 << "say \n```\nl1\nl2\n```" << 14 << 3;
    QTest::newRow("code ending mid-line gets a line break after")
        << T::code << "l1\nl2 tail" << 0 << 5 << "```\nl1\nl2\n```\n tail" << 14 << 3;
    QTest::newRow("code ending in a line feed keeps it inside")
        << T::code << "l1\nl2\nrest" << 0 << 6 << "```\nl1\nl2\n\n```\nrest" << 15 << 3;
    QTest::newRow("code on one line keeps the fences around it")
        << T::code << "say l1 now" << 4 << 6 << "say ```l1``` now" << 8 << 3;
    QTest::newRow("code at a bare cursor keeps the fences together")
        << T::code << "l1\nl2" << 3 << 3 << "l1\n``````l2" << 6 << 3;
    // With text before the cursor on its line the rule takes two line feeds in front, 2 + 6 + 1 =
    // 9; with nothing before it, as in the next two rows, one is enough and the length is 8.
    QTest::newRow("rule after a paragraph line")
        << T::separator << "para line" << 9 << 9 << "para line\n\n------\n"
        << 9 << 0;
    QTest::newRow("rule at the start of the text")
        << T::separator << "para" << 0 << 0 << "\n------\npara" << 8 << 0;
    QTest::newRow("rule at the start of a line")
        << T::separator << "para\nnext" << 5 << 5 << "para\n\n------\nnext" << 8 << 0;
    // Blanks before the cursor count as nothing: the line they leave behind is blank, so one line
    // feed is enough.
    QTest::newRow("rule after blanks only")
        << T::separator << "para\n  next" << 7 << 7 << "para\n  \n------\nnext" << 8 << 0;
    QTest::newRow("rule on a selection after text on its line")
        << T::separator << "a b" << 2 << 3 << "a \n\n------\nb" << 10 << 0;
}

void TestFormatMarkdown::worksOnTextsOfTheirOwn()
{
    QFETCH(EditorAction, type);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, newText);
    QFETCH(int, insertedLength);

    QFETCH(int, replaceCursorIndex);

    const ResultMarkdown result = FormatMarkdown::convertToMarkdown(type, text, start, end);
    QCOMPARE(result.newText, newText);
    QCOMPARE(result.insertedLength, insertedLength);
    QCOMPARE(result.replaceCursorIndex, replaceCursorIndex);
}

void TestFormatMarkdown::headingLevels_data()
{
    QTest::addColumn<int>("headingLevel");
    QTest::addColumn<QString>("newText");
    QTest::newRow("1") << 1 << "# ";
    QTest::newRow("6") << 6 << "###### ";
    QTest::newRow("0 leaves the space alone") << 0 << " ";
    QTest::newRow("negative leaves the space alone") << -2 << " ";
}

void TestFormatMarkdown::headingLevels()
{
    QFETCH(int, headingLevel);
    QFETCH(QString, newText);
    const ResultMarkdown result =
        FormatMarkdown::convertToMarkdown(EditorAction::title, QString(), 0, 0, headingLevel);
    QCOMPARE(result.newText, newText);
    QCOMPARE(result.insertedLength, newText.size());
}

void TestFormatMarkdown::neverRecognisesExistingMarkup()
{
    const ResultMarkdown result =
        FormatMarkdown::convertToMarkdown(EditorAction::bold, QStringLiteral("**x**"), 0, 5);
    QCOMPARE(result.newText, QStringLiteral("****x****"));
}

void TestFormatMarkdown::emptyTextWithCursorAtZero()
{
    const ResultMarkdown result = FormatMarkdown::convertToMarkdown(EditorAction::bold, {}, 0, 0);
    // The inner parentheses are needed: without them the preprocessor would split the braced list
    // at its commas into more macro arguments.
    QCOMPARE(result, (ResultMarkdown{QStringLiteral("****"), 4, 2}));
}

void TestFormatMarkdown::rejectsOffsetsOutsideTheText_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // The text has 11 characters, and 11 is still a valid end, as other tests use it; 12 is the
    // first offset outside. A bare cursor out there is refused as well.
    QTest::newRow("end past the text") << 6 << 12;
    QTest::newRow("start below zero") << -1 << 3;
    QTest::newRow("both past the text") << 12 << 12;
}

void TestFormatMarkdown::rejectsOffsetsOutsideTheText()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                             FormatMarkdown::convertToMarkdown(
                                 EditorAction::bold, QStringLiteral("Hello world"), start, end));
}

void TestFormatMarkdown::rejectsCommands_data()
{
    QTest::addColumn<EditorAction>("type");
    QTest::newRow("clean") << EditorAction::clean;
    QTest::newRow("save") << EditorAction::save;
    QTest::newRow("files") << EditorAction::files;
    QTest::newRow("config") << EditorAction::config;
}

void TestFormatMarkdown::rejectsCommands()
{
    QFETCH(EditorAction, type);
    // The text and the offsets are valid, so the exception can come only from the action.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             FormatMarkdown::convertToMarkdown(type, QStringLiteral("x"), 0, 1));
}

void TestFormatMarkdown::keysIconsAndNamesCoverEveryAction()
{
    // The order has to be that of allEditorActions, and a new action fails the comparison until
    // its key is added here.
    const QStringList keys = {
        "H#_button",    "bold_button", "italic_button", "quote_button",         "link_button",
        "image_button", "code_button", "list_button",   "strikethrough_button", "separator_button",
        "clean_button", "save_button", "files_button",  "config_button"};
    QStringList actual;
    QSet<int> glyphs;
    for (EditorAction type : allEditorActions) {
        actual << EditorActions::key(type);
        glyphs.insert(int(EditorActions::icon(type)));
    }
    QCOMPARE(actual, keys);
    // A set drops duplicates, so 14 glyphs for 14 actions means that no two share an icon.
    QCOMPARE(glyphs.size(), 14);
    QCOMPARE(toString(EditorAction::strikethrough), QStringLiteral("MarkdownType.strikethrough"));
    QCOMPARE(toString(EditorAction::config), QStringLiteral("MarkdownType.config"));
}

// Runs the tests without a GUI. The moc output is included below because the class with Q_OBJECT
// is declared in a source file.
QTEST_GUILESS_MAIN(TestFormatMarkdown)
#include "tst_formatting.moc"
