/*
 * Drives a real text field and its spell checker in US English and reads back what they leave
 * behind: the marks on the document, the entries of the context menu, the holder's text and the
 * personal word list on disk. Text enters through a holder, the field lays it out as text blocks,
 * and checking goes on over turns of the event loop. So the QTRY_ macros, which keep that loop
 * running, wait for a check to finish, while a plain QCOMPARE right after an edit looks at the
 * state before any later turn. The tests share one process-wide word list folder, set through the
 * environment before the first dictionary is opened.
 */
#include "base/settings_store.h"
#include "editor/spell_checker.h"
#include "editor/spell_settings.h"
#include "editor/speller.h"
#include "test_fixtures.h"
#include "ui/text_field.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

namespace {

// Holds two misspelt words in prose, "sentense" at offset 5 and "mispelled", beside two things
// that must stay unmarked: Chinese text and a misspelling inside a code span.
const QString draft =
    QStringLiteral("This sentense has a mispelled word. 中文不检查。 `codde` stays.");

// Enchant keeps the personal word lists here while the test runs, never in the user's own.
QTemporaryDir &wordListFolder()
{
    // Created on the first call and kept until the process ends, so each speller opened during the
    // run finds the same folder, and a word one test adds is still listed for the tests after it.
    static QTemporaryDir folder;
    return folder;
}

std::unique_ptr<Speller> usEnglish()
{
    // Opening reports its reason through this string. On failure the reason is printed and the
    // null speller is still returned, so a test then fails at its marks with the cause in the log.
    QString failure;
    auto speller = Speller::open(QStringLiteral("en_US"), failure);
    if (!speller)
        qWarning() << failure;
    return speller;
}

// A field bound to a holder, checked in US English.
struct CheckedField {
    // The order of these three matters: members are initialised from the top down, and the field
    // takes the holder's address, then the checker the field's. On destruction the field goes
    // before the holder it points to.
    TextHolder holder;
    TextField field{&holder};
    SpellChecker *checker = new SpellChecker(&field);

    explicit CheckedField(const QString &text)
    {
        // Shown first, the field takes a long text in at once rather than after its first frame.
        field.resize(600, 300);
        field.show();
        holder.setText(text);
        field.takeInWholeText();
        // The speller comes last, when the whole text is already in the document, so the first
        // check starts from complete text.
        checker->setSpeller(usEnglish());
    }

    // The marked words of the text, each as the text its mark covers.
    [[nodiscard]] QStringList markedWords() const
    {
        // Marks are stored per block with offsets counted from the block's start, so each is cut
        // out of its own block's text. Walking the blocks in order gives the words in text order,
        // with repeats kept.
        QStringList words;
        for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next()) {
            for (const auto &mark : checker->misspeltIn(block))
                words << block.text().mid(mark.start, mark.length);
        }
        return words;
    }

    // Opens the field's context menu over the word that starts at `offset`.
    [[nodiscard]] QMenu *openMenuAt(int offset)
    {
        // One past the offset puts the cursor inside the word rather than on its edge, where the
        // position could belong to the space before it. For "sentense" at 5 the click lands at
        // position 6, between "s" and "e".
        QTextCursor cursor(field.document());
        cursor.setPosition(offset + 1);
        const QPoint at = field.cursorRect(cursor).center();
        // The cursor rectangle is in viewport coordinates, which is why the event goes to the
        // viewport, with the same point mapped to the screen as its global position.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, field.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(field.viewport(), &event);
        // Works only if the field's handler returns with the menu still open; one that ran the
        // menu modally would block in the send above. The result is null when no popup is open or
        // the popup is not a menu, so callers check it before use.
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }
};

QStringList wordListWords()
{
    // Reads the file afresh on each call, so the tests see what has reached the disk and not what
    // a speller holds in memory. A list that cannot be opened counts as having no words.
    QFile list(Speller::wordListPath(QStringLiteral("en_US")));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Matches the whole text of the entry and returns null when there is none; the menu keeps
// ownership of the action.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    const QList<QAction *> actions = menu->actions();
    const auto found =
        std::find_if(actions.cbegin(), actions.cend(),
                     [&text](const QAction *action) { return action->text() == text; });
    return found == actions.cend() ? nullptr : *found;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and a slot ending in _data supplies the
// rows for the slot of the same name without it.
class TestSpellChecker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void marksTheMisspeltWordsOfProseOnly();
    void menuOffersCorrectionsThenTheWordListThenTheFieldsEntries();
    void aCorrectionIsOneUndoStep();
    void addedWordGoesIntoThePersonalWordList();
    void ignoredWordStaysOutOfTheWordList();
    void anEditDropsTheMarksItTouches();
    void aFenceTypedAboveTurnsTheLinesBelowIntoCode();
    void aFenceTypedAboveALongTextReachesItsEndOnIdleTurns();
    void editsBeforeTheLinesBelowFollowEndAsAFreshCheck_data();
    void editsBeforeTheLinesBelowFollowEndAsAFreshCheck();
    void anEditInALongParagraphIsCheckedAtOnceAsAWholeCheckWould_data();
    void anEditInALongParagraphIsCheckedAtOnceAsAWholeCheckWould();
    void whatIsOnScreenIsCheckedFirst();
    void settingsReadTheirDefaults_data();
    void settingsReadTheirDefaults();
    void faultsTurnCheckingOff_data();
    void faultsTurnCheckingOff();
};

void TestSpellChecker::initTestCase()
{
    useTemporarySettings();
    QVERIFY(wordListFolder().isValid());
    // Must be set before anything opens a dictionary, or words added here would land in the user's
    // own list. A check that fails in this slot keeps all the other tests from running.
    qputenv("ENCHANT_CONFIG_DIR", wordListFolder().path().toLocal8Bit());
    QVERIFY2(Speller::languages().contains(QStringLiteral("en_US")),
             "the US English dictionary (hunspell-en-us) is not installed");
}

void TestSpellChecker::marksTheMisspeltWordsOfProseOnly()
{
    // Adds a fenced block and a link to the draft. Neither word in the fence may be marked, and of
    // the link only its visible text counts: "linkk" is marked, "exampel" in the address is not.
    CheckedField checked(draft +
                         QStringLiteral("\n```\nbadd codde\n```\n[linkk](http://exampel.com)"));
    QTRY_VERIFY(checked.checker->isUpToDate());
    QCOMPARE(checked.markedWords(), (QStringList{"sentense", "mispelled", "linkk"}));
}

void TestSpellChecker::menuOffersCorrectionsThenTheWordListThenTheFieldsEntries()
{
    CheckedField checked(draft);
    QTRY_VERIFY(checked.checker->isUpToDate());
    QMenu *menu = checked.openMenuAt(draft.indexOf(QStringLiteral("sentense")));
    QVERIFY(menu);
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    menu->close();
    // The index equals the number of corrections above the entry, so the range below asks for one
    // to five of them. A missing entry gives -1 and fails the same check.
    const qsizetype add = texts.indexOf(QStringLiteral("添加到词典"));
    QVERIFY2(add >= 1 && add <= 5, qPrintable(texts.join(u',')));
    QCOMPARE(texts.first(), QStringLiteral("sentence"));
    QCOMPARE(texts.mid(add, 3), (QStringList{"添加到词典", "忽略", "|"}));
    // The field's own entries follow.
    QVERIFY(texts.size() > add + 3);
}

void TestSpellChecker::aCorrectionIsOneUndoStep()
{
    CheckedField checked(draft);
    QTRY_VERIFY(checked.checker->isUpToDate());
    QMenu *menu = checked.openMenuAt(draft.indexOf(QStringLiteral("sentense")));
    QVERIFY(menu);
    QAction *correction = actionNamed(menu, QStringLiteral("sentence"));
    QVERIFY(correction);
    correction->trigger();
    menu->close();
    // The holder follows the trigger at once, so this needs no waiting. The copy of the draft is
    // there because replace() changes the string it is called on.
    QCOMPARE(checked.holder.text(), QString(draft).replace("sentense", "sentence"));
    QTRY_COMPARE(checked.markedWords(), QStringList{"mispelled"});
    // A single undo has to bring back the whole word; if the correction were recorded as a removal
    // and an insertion, this would stop halfway.
    checked.field.undo();
    QCOMPARE(checked.holder.text(), draft);
}

void TestSpellChecker::addedWordGoesIntoThePersonalWordList()
{
    CheckedField checked(QStringLiteral("a kestword here"));
    QTRY_COMPARE(checked.markedWords(), QStringList{"kestword"});
    // "kestword" starts at offset 2, after "a ".
    QMenu *menu = checked.openMenuAt(2);
    QVERIFY(menu);
    QAction *add = actionNamed(menu, QStringLiteral("添加到词典"));
    QVERIFY(add);
    add->trigger();
    menu->close();
    // The mark goes without any edit to the text: adding the word has to trigger a new look at
    // what is already marked.
    QTRY_VERIFY(checked.markedWords().isEmpty());
    QVERIFY(wordListWords().contains(QStringLiteral("kestword")));
}

void TestSpellChecker::ignoredWordStaysOutOfTheWordList()
{
    CheckedField checked(QStringLiteral("an ignorabel word, ignorabel again"));
    // The word occurs twice, and ignoring it from the menu over the first one must clear both
    // marks.
    QTRY_COMPARE(checked.markedWords(), (QStringList{"ignorabel", "ignorabel"}));
    QMenu *menu = checked.openMenuAt(3);
    QVERIFY(menu);
    QAction *ignore = actionNamed(menu, QStringLiteral("忽略"));
    QVERIFY(ignore);
    ignore->trigger();
    menu->close();
    QTRY_VERIFY(checked.markedWords().isEmpty());
    QVERIFY(!wordListWords().contains(QStringLiteral("ignorabel")));
}

void TestSpellChecker::anEditDropsTheMarksItTouches()
{
    CheckedField checked(QStringLiteral("wordd one\nsecnd line"));
    QTRY_COMPARE(checked.markedWords(), (QStringList{"wordd", "secnd"}));
    QTextCursor cursor(checked.field.document());
    // Position 4 is the last "d" of "wordd", so deleting it leaves "word", and the "xx" inserted
    // there afterwards makes "wordxx".
    cursor.setPosition(4);
    cursor.deleteChar();
    // At once, before any check: the word the edit touched loses its mark, the others keep theirs.
    QCOMPARE(checked.markedWords(), QStringList{"secnd"});
    cursor.insertText(QStringLiteral("xx"));
    QTRY_COMPARE(checked.markedWords(), (QStringList{"wordxx", "secnd"}));
}

void TestSpellChecker::aFenceTypedAboveTurnsTheLinesBelowIntoCode()
{
    // The fence on the fourth line has no partner, so it turns "afterr" into code. A new fence at
    // position 4, just before "badd", pairs with it: "badd" and "wronng" become code and "afterr"
    // becomes prose, which swaps the marks.
    CheckedField checked(QStringLiteral("top\nbadd\nwronng\n```\nafterr"));
    QTRY_COMPARE(checked.markedWords(), (QStringList{"badd", "wronng"}));
    QTextCursor cursor(checked.field.document());
    cursor.setPosition(4);
    cursor.insertText(QStringLiteral("```\n"));
    QTRY_COMPARE(checked.markedWords(), QStringList{"afterr"});
}

void TestSpellChecker::aFenceTypedAboveALongTextReachesItsEndOnIdleTurns()
{
    CheckedField checked(QStringLiteral("top\n") +
                         QStringLiteral("A line of wordz.\n").repeated(20000));
    QTRY_VERIFY(checked.checker->isUpToDate());
    QTextCursor cursor(checked.field.document());
    cursor.setPosition(4);
    cursor.insertText(QStringLiteral("```\n"));
    // The key leaves the far lines to idle turns: the last one still has its mark.
    const QTextBlock farLine = checked.field.document()->lastBlock().previous();
    // The text ends in a line break, so the last block is empty and the one before it holds the
    // last "wordz". This check and the next must come before anything runs the event loop, or the
    // idle turns could already have cleared the mark.
    QCOMPARE(checked.checker->misspeltIn(farLine).size(), 1);
    QVERIFY(!checked.checker->isUpToDate());
    QTRY_VERIFY(checked.checker->isUpToDate());
    // Nothing closes the new fence, so it makes code of all 20000 lines and no mark may remain.
    QCOMPARE(checked.markedWords(), QStringList());
}

void TestSpellChecker::editsBeforeTheLinesBelowFollowEndAsAFreshCheck_data()
{
    // Two edits, the second before the first has been carried down; a negative place counts from
    // the end of the text.
    QTest::addColumn<int>("firstAt");
    QTest::addColumn<int>("firstRemoved");
    QTest::addColumn<QString>("firstInserted");
    QTest::addColumn<int>("secondAt");
    QTest::addColumn<int>("secondRemoved");
    QTest::addColumn<QString>("secondInserted");
    QTest::newRow("a fence opened, then closed far below") << 4 << 0 << "```\n"
                                                           << -170 << 0 << "```\n";
    QTest::newRow("a fence opened, then a word typed far below") << 4 << 0 << "```\n"
                                                                 << -170 << 0 << "wrongg ";
    // The second edit removes exactly the four characters the first put in, so the text is back to
    // what it was and so must the marks be.
    QTest::newRow("a fence opened and taken out again") << 4 << 0 << "```\n" << 4 << 4 << "";
    // Position 8 is just behind the inserted fence. Lines are 17 characters long, so 4000
    // characters take out 235 of them and 5 characters of the next.
    QTest::newRow("a fence opened, then lines removed across where it reached") << 4 << 0 << "```\n"
                                                                                << 8 << 4000 << "";
    QTest::newRow("the fence in the middle closed, then one opened above") << -50000 << 0 << "```\n"
                                                                           << 4 << 0 << "~~~\n";
}

void TestSpellChecker::editsBeforeTheLinesBelowFollowEndAsAFreshCheck()
{
    QFETCH(int, firstAt);
    QFETCH(int, firstRemoved);
    QFETCH(QString, firstInserted);
    QFETCH(int, secondAt);
    QFETCH(int, secondRemoved);
    QFETCH(QString, secondInserted);
    // Each half is 5000 lines of 17 characters, 85000 in all. Before the edits the fence between
    // the halves makes the lower one code, so only the upper one carries marks.
    const QString half = QStringLiteral("A line of wordz.\n").repeated(5000);
    CheckedField checked(QStringLiteral("top\n") + half + QStringLiteral("```\n") + half);
    QTRY_VERIFY(checked.checker->isUpToDate());
    const auto edit = [&checked](int at, int removed, const QString &inserted) {
        QTextCursor cursor(checked.field.document());
        // characterCount() includes the closing paragraph separator, hence the -1. Places from the
        // end use the length at the time of the edit: after a four-character first edit the text
        // has 170012 characters, so -170 means 169842, ten lines before the end.
        cursor.setPosition(at >= 0 ? at : checked.field.document()->characterCount() - 1 + at);
        cursor.setPosition(cursor.position() + removed, QTextCursor::KeepAnchor);
        cursor.insertText(inserted);
    };
    // The two edits follow each other without a return to the event loop, so the second one meets
    // the work of the first still pending.
    edit(firstAt, firstRemoved, firstInserted);
    edit(secondAt, secondRemoved, secondInserted);
    QTRY_VERIFY(checked.checker->isUpToDate());
    // A second field given the final text serves as the reference: it has no earlier marks or
    // pending work, so any difference comes from how the edits were followed.
    CheckedField fresh(checked.holder.text());
    QTRY_VERIFY(fresh.checker->isUpToDate());
    QCOMPARE(checked.markedWords(), fresh.markedWords());
}

void TestSpellChecker::anEditInALongParagraphIsCheckedAtOnceAsAWholeCheckWould_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    // The paragraph repeats "some wordz here and more text " (30 characters).
    QTest::newRow("a misspelt word between two") << 3000 << 0 << "teh ";
    QTest::newRow("glued to the next word") << 3000 << 0 << "teh";
    // Offset 9 of a repeat is the "z" of "wordz", so this leaves "word". In the next row offset 16
    // is the "a" of "and", which becomes "xand".
    QTest::newRow("a misspelt word corrected") << 3009 << 1 << "";
    QTest::newRow("a correct word broken") << 3016 << 0 << "x";
    QTest::newRow("a span of code typed") << 3000 << 0 << "`wordz` ";
    QTest::newRow("a line break") << 3000 << 0 << "\n";
}

void TestSpellChecker::anEditInALongParagraphIsCheckedAtOnceAsAWholeCheckWould()
{
    QFETCH(int, at);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    // 200 repeats make one block of 6000 characters, long enough that an edit in its middle has
    // plenty of text on both sides.
    CheckedField checked(QStringLiteral("some wordz here and more text ").repeated(200));
    QTRY_VERIFY(checked.checker->isUpToDate());
    QTextCursor cursor(checked.field.document());
    cursor.setPosition(at);
    cursor.setPosition(at + removed, QTextCursor::KeepAnchor);
    cursor.insertText(inserted);
    QTRY_VERIFY(checked.checker->isUpToDate());
    CheckedField fresh(checked.holder.text());
    QTRY_VERIFY(fresh.checker->isUpToDate());
    QCOMPARE(checked.markedWords(), fresh.markedWords());
}

void TestSpellChecker::whatIsOnScreenIsCheckedFirst()
{
    CheckedField checked(QStringLiteral("A line of wordz.\n").repeated(20000));
    // The spy is attached before the event loop runs again, and wait() returns after the first
    // signal. The two checks that follow therefore see a partly checked document: the visible
    // blocks are done, the last block is not.
    QSignalSpy firstTurn(checked.checker, &SpellChecker::marksChanged);
    QVERIFY(firstTurn.wait());
    QVERIFY(checked.checker->hasChecked(checked.checker->visibleBlocks().last()));
    QVERIFY(!checked.checker->hasChecked(checked.field.document()->lastBlock()));
    QTRY_VERIFY(checked.checker->isUpToDate());
    QCOMPARE(checked.markedWords().size(), 20000);
}

void TestSpellChecker::settingsReadTheirDefaults_data()
{
    QTest::addColumn<QString>("spell");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("readLanguage");
    QTest::newRow("absent") << QString() << QString() << true << "en_US";
    QTest::newRow("off") << "false"
                         << "en_GB" << false << "en_GB";
    QTest::newRow("on") << "true"
                        << "en_US" << true << "en_US";
    // Values that make no sense fall back to the defaults instead of being passed on: "maybe"
    // reads as on, and a path in place of a language reads as en_US.
    QTest::newRow("corrupt values") << "maybe"
                                    << "../../etc" << true << "en_US";
    QTest::newRow("empty language") << "true"
                                    << "" << true << "en_US";
}

void TestSpellChecker::settingsReadTheirDefaults()
{
    QFETCH(QString, spell);
    QFETCH(QString, language);
    QFETCH(bool, enabled);
    QFETCH(QString, readLanguage);
    const auto stored = [](const QString &value) {
        // A null string in a row stands for a key that is not in the store and becomes nullopt;
        // other strings are passed on as the stored value.
        return value.isNull() ? std::nullopt : std::optional(value);
    };
    QCOMPARE(SpellSettings::isEnabled(stored(spell)), enabled);
    QCOMPARE(SpellSettings::language(stored(language)), readLanguage);
}

void TestSpellChecker::faultsTurnCheckingOff_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("brokenWordList");
    QTest::newRow("unknown language stored") << "xx_XX" << false;
    QTest::newRow("word list that cannot be read") << "en_US" << true;
}

void TestSpellChecker::faultsTurnCheckingOff()
{
    QFETCH(QString, language);
    QFETCH(bool, brokenWordList);
    CheckedField checked(draft);
    // Checking has to be seen working first, otherwise the empty marks at the end would prove
    // nothing.
    QTRY_COMPARE(checked.markedWords(), (QStringList{"sentense", "mispelled"}));
    QTemporaryDir otherFolder;
    qputenv("ENCHANT_CONFIG_DIR", otherFolder.path().toLocal8Bit());
    // A directory with the name of the word list file makes the path exist yet impossible to read
    // as a file.
    if (brokenWordList)
        QVERIFY(QDir(otherFolder.path()).mkdir(language + QStringLiteral(".dic")));
    SettingsStore store(otherFolder.filePath(QStringLiteral("settings.json")));
    // Applying "off" first makes the second apply a switch from off to on, with the faulty
    // language or word list in place.
    store.setValue(SpellSettings::enabledKey, SpellSettings::storedValue(false));
    SpellSettings::apply(store, *checked.checker);
    store.setValue(SpellSettings::enabledKey, SpellSettings::storedValue(true));
    store.setValue(SpellSettings::languageKey, language);
    {
        // The capture covers just the failing apply, which must report its fault in exactly one
        // line.
        StderrCapture errors;
        SpellSettings::apply(store, *checked.checker);
        QTRY_COMPARE(errors.text().count(u'\n'), 1);
    }
    // The variable is process-wide, so it is pointed back at the shared folder before the
    // temporary one is deleted at the end of this test.
    qputenv("ENCHANT_CONFIG_DIR", wordListFolder().path().toLocal8Bit());
    // The store still says "on"; it is the checker that has to be off, with its earlier marks gone
    // too.
    QVERIFY(!checked.checker->isOn());
    QVERIFY(checked.markedWords().isEmpty());
    // The text is untouched and the field goes on working.
    QCOMPARE(checked.holder.text(), draft);
    // The draft contains no "x", so finding one in the holder proves that the key went through the
    // field.
    QTest::keyClicks(&checked.field, QStringLiteral("x"));
    QVERIFY(checked.holder.text().contains(u'x'));
}

QTEST_MAIN(TestSpellChecker)
#include "tst_spell_checker.moc"
