/*
 * Runs a whole Workspace against a temporary settings store and checks that text passes rightly
 * between the stored draft, the editor, the holder, the preview and the status line. A test writes
 * the draft first and then creates the workspace, which restores it once the event loop runs.
 * Typing goes through the holder to the preview at once and to the store a little later, hence the
 * checks that wait. The store is shared by all the tests and by the workspaces, so a test that
 * depends on a stored value sets it itself.
 */
#include "app/editor_styling_row.h"
#include "app/workspace.h"
#include "editor/editor_pane.h"
#include "editor/editor_styler.h"
#include "editor/word_count.h"
#include "posts/post_session.h"
#include "preview/markdown_view.h"
#include "preview/preview_pane.h"
#include "test_fixtures.h"
#include "ui/text_field.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// The settings key under which the workspace keeps its draft; tests write it before a start and
// read it to see what was saved.
const QString draftKey = QStringLiteral("kest_tmp");

SettingsStore &store()
{
    return SettingsStore::instance();
}

std::unique_ptr<Workspace> shownView()
{
    auto view = std::make_unique<Workspace>();
    // The odd width leaves 500 pixels for each half and one for the line between them.
    view->resize(1001, 600);
    view->show();
    return view;
}

// The text the preview of `preview` shows.
QString shownText(const PreviewPane *preview)
{
    return preview->findChild<MarkdownView *>()->document()->toPlainText();
}

// Types `text` into `field` key by key, its line feeds as Enter.
void type(QWidget *field, const QString &text)
{
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Enter goes before each line but the first, so "a\nb" is typed as a, Enter, b, and a text
        // that ends in a line feed ends with Enter.
        if (i > 0)
            QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, lines[i]);
    }
}

// A workspace that has restored `draft`, with the caret at `caret` and the keyboard in the field.
std::unique_ptr<Workspace> restoredView(const QString &draft, int caret)
{
    // Has to come before the workspace is created, because this is what it restores.
    store().setValue(draftKey, draft);
    auto view = shownView();
    // The draft arrives through the event loop, so the wait keeps that loop running. A timeout
    // gives back null, since QVERIFY can only leave a function that returns nothing; callers check
    // the pointer instead.
    if (!QTest::qWaitFor([&] { return view->holder().text() == draft; }))
        return nullptr;
    QCoreApplication::processEvents(); // the restored draft is stored back
    // A restored draft has no caret, so the test places one before it types.
    view->holder().setSelection(TextSelection::collapsed(caret));
    view->editor()->textField()->setFocus();
    return view;
}

} // namespace

class TestWorkspace : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before the first test function, so the store is redirected before any of
    // them writes to it.
    void initTestCase() { useTemporarySettings(); }
    void typingReachesPreviewAndDraft();
    void storedDraftIsRestoredWithoutCursor();
    void draftWithOtherBreaksIsTakenInLineFeeds();
    void emptyDraftWritesNothingBack();
    void draftRestoredAfterTypingReplacesIt();
    void undoRightAfterStartKeepsTheRestoredDraft();
    void cleanEmptiesDraftAndPreview();
    void restartShowsTheLastText();
    void halvesAreEqualWithAHairlineBetween();
    void typingUpdatesEveryPartFromItsEdit_data();
    void typingUpdatesEveryPartFromItsEdit();
    void onlyRestoredAndOpenedTextsComeWhole();
    void aMovedCaretStoresNoDraft();
    void stylingLeavesTheDraftBytesAlone();
    void stylingFollowsItsSetting();
};

void TestWorkspace::typingReachesPreviewAndDraft()
{
    store().setValue(draftKey, QString());
    auto view = shownView();
    // Lets the pending restore finish before the typing starts. A draft that arrived later would
    // replace what was typed.
    QTest::qWait(0);
    QTest::keyClicks(view->editor()->textField(), QStringLiteral("x"));
    // The preview's text is compared without waiting, while the store below gets its value later
    // and is waited for.
    QCOMPARE(view->markdownText(), QStringLiteral("x"));
    QTRY_COMPARE(store().value(draftKey), QStringLiteral("x"));
}

void TestWorkspace::storedDraftIsRestoredWithoutCursor()
{
    store().setValue(draftKey, QStringLiteral("# restored\n\ntext"));
    auto view = shownView();
    QTRY_COMPARE(view->holder().text(), QStringLiteral("# restored\n\ntext"));
    QCOMPARE(view->markdownText(), QStringLiteral("# restored\n\ntext"));
    QCOMPARE(view->editor()->textField()->toPlainText(), QStringLiteral("# restored\n\ntext"));
    // Nobody has clicked or typed yet, so restoring must not make up a caret position.
    QVERIFY(!view->holder().selection().isValid());
}

// A draft written on Windows: the editor works in line feeds and shows no line more or less.
void TestWorkspace::draftWithOtherBreaksIsTakenInLineFeeds()
{
    // Holds all three kinds of break: two of "\r\n", which become one line feed each, and a lone
    // "\r", which becomes one too. Four lines stay four lines.
    store().setValue(draftKey, QStringLiteral("# title\r\n\r\ntext\rmore"));
    auto view = shownView();
    const QString lineFeeds = QStringLiteral("# title\n\ntext\nmore");
    QTRY_COMPARE(view->holder().text(), lineFeeds);
    QCOMPARE(view->editor()->textField()->toPlainText(), lineFeeds);
    QCOMPARE(view->markdownText(), lineFeeds);
    // The converted text also replaces the one in the store, so the next start finds line feeds.
    QTRY_COMPARE(store().value(draftKey), lineFeeds);
}

void TestWorkspace::emptyDraftWritesNothingBack()
{
    store().setValue(draftKey, QString());
    auto view = shownView();
    int notifications = 0;
    // Connected before the event loop gets its turn, so a change made by the restore would be
    // counted. An empty draft equals what the holder starts with, and so there is nothing to
    // notify and nothing to save.
    QObject::connect(&view->holder(), &TextHolder::changed, [&] { ++notifications; });
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(notifications, 0);
    QCOMPARE(view->holder().text(), QString());
}

void TestWorkspace::draftRestoredAfterTypingReplacesIt()
{
    store().setValue(draftKey, QStringLiteral("the draft"));
    // The event loop is not run between here and the early text, which keeps the restore pending
    // until the wait below.
    auto view = std::make_unique<Workspace>();
    view->show();
    // Typed before the store was obtained: the draft arrives afterwards and wins.
    view->holder().setValue({QStringLiteral("typed early"), TextSelection::collapsed(11), {}});
    QTRY_COMPARE(view->holder().text(), QStringLiteral("the draft"));
    // The early text must not end up in the store either; what is kept is the draft that was
    // there.
    QTRY_COMPARE(store().value(draftKey), QStringLiteral("the draft"));
}

// Undo once too often after a restart: the restored draft is where the editor's history begins.
void TestWorkspace::undoRightAfterStartKeepsTheRestoredDraft()
{
    const QString draft = QStringLiteral("# restored\n\ntext");
    const auto view = restoredView(draft, 0);
    QVERIFY(view);
    QWidget *field = view->editor()->textField();
    QTest::keyClicks(field, QStringLiteral("x"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    // The first undo takes back the "x", and this one must find nothing left to undo. If the
    // restore were a step in the history, it would empty the field.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view->holder().text(), draft);
    // Gives a pending save its chance to run, so a draft overwritten by the undo would show in the
    // next check.
    QCoreApplication::processEvents();
    QCOMPARE(store().value(draftKey), draft);
}

void TestWorkspace::cleanEmptiesDraftAndPreview()
{
    store().setValue(draftKey, QStringLiteral("to be cleaned"));
    auto view = shownView();
    QTRY_COMPARE(view->holder().text(), QStringLiteral("to be cleaned"));
    // Calls the toolbar's handler directly, without a click on the button.
    view->editor()->onTap(EditorAction::clean);
    QCOMPARE(view->markdownText(), QString());
    QTRY_COMPARE(store().value(draftKey), QString());
}

void TestWorkspace::restartShowsTheLastText()
{
    store().setValue(draftKey, QString());
    {
        // The block destroys the first workspace before the second one is made, as closing the
        // program would.
        auto first = shownView();
        QTest::qWait(0);
        first->editor()->textField()->setFocus();
        QTest::keyClicks(first->editor()->textField(), QStringLiteral("written before closing"));
        QTRY_COMPARE(store().value(draftKey), QStringLiteral("written before closing"));
    }
    // Saved values sit in memory until they are written out. Flushing makes the file complete for
    // the separate store below, which reads it afresh.
    store().flush();
    // What the next run reads is what reached the disk.
    QCOMPARE(SettingsStore(SettingsStore::filePath()).value(draftKey),
             QStringLiteral("written before closing"));
    // This workspace uses the shared store, which still has the text in memory; that is why the
    // file was checked on its own before.
    auto second = shownView();
    QTRY_COMPARE(second->editor()->textField()->toPlainText(),
                 QStringLiteral("written before closing"));
    // The cursor stays unplaced, though typing would go into the field.
    QVERIFY(!second->holder().selection().isValid());
}

void TestWorkspace::halvesAreEqualWithAHairlineBetween()
{
    auto view = shownView();
    const QRect editor = view->editor()->geometry();
    const QRect preview = view->previewArea()->geometry();
    QCOMPARE(editor.width(), 500);
    QCOMPARE(preview.width(), 500);
    // QRect::right() is the last column inside the rectangle, hence the 1 taken off: with the
    // editor on columns 0 to 499 and the preview from 501, 501 - 499 - 1 leaves one column.
    QCOMPARE(preview.left() - editor.right() - 1, 1);
    const QImage image = view->grab().toImage();
    // Column 500 is the gap between the halves, looked at halfway down the window.
    QCOMPARE(image.pixelColor(500, 300), QColor::fromRgba(0xFF7D7B7A));
}

// The draft, the preview and the count take each keystroke's edit from the holder's change; what
// they show is what the whole text gives.
void TestWorkspace::typingUpdatesEveryPartFromItsEdit_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("typed");
    // Offsets into the draft of the test below: 11 lies between "So" and "me", 19 right after
    // "words", and 49 is the length of the draft.
    QTest::newRow("at the start") << 0 << "# Top\n\n";
    QTest::newRow("inside a word") << 11 << "xy z";
    QTest::newRow("a new paragraph in the middle") << 19 << "\n\n> quoted *words*";
    QTest::newRow("at the end") << 49 << " and more";
}

void TestWorkspace::typingUpdatesEveryPartFromItsEdit()
{
    QFETCH(int, caret);
    QFETCH(QString, typed);
    // Heading, paragraph, list and picture give the preview several kinds of block, so an edit in
    // one of them has others before or after it that must stay right.
    const QString draft =
        QStringLiteral("# Title\n\nSome words\n\n- one\n- two\n\n![a](p.png) end");
    auto view = restoredView(draft, caret);
    QVERIFY(view);
    type(view->editor()->textField(), typed);
    // insert changes the string it is called on, so it works on a copy.
    const QString text = QString(draft).insert(caret, typed);
    QCOMPARE(view->holder().text(), text);
    QCOMPARE(view->markdownText(), text);
    // Looks for the count within the line, as the status line may show more than that. The
    // expected number comes from counting the whole text anew.
    QVERIFY2(
        view->statusLine()->text().contains(QStringLiteral("字数 %1").arg(WordCount::count(text))),
        qPrintable(view->statusLine()->text()));
    // A second preview is given the finished text in one go and serves as the measure for the one
    // that followed the typing key by key.
    PreviewPane fresh;
    fresh.setData(text);
    QCOMPARE(shownText(view->preview()), shownText(&fresh));
    QTRY_COMPARE(store().value(draftKey), text);
}

// A restored draft and an opened post show their pictures at once; every edit of the user's,
// keys and toolbar alike, waits for a typed address to stand.
void TestWorkspace::onlyRestoredAndOpenedTextsComeWhole()
{
    store().setValue(draftKey, QStringLiteral("draft"));
    auto view = std::make_unique<Workspace>();
    QList<TextChange::Kind> kinds;
    // Connected before the window is shown and the event loop runs, so the change made by the
    // restore is heard as well. Moves of the caret are left out of the list, since they alter no
    // text.
    QObject::connect(&view->holder(), &TextHolder::changed, [&](const TextChange &change) {
        if (change.kind != TextChange::Kind::selectionOnly)
            kinds << change.kind;
    });
    view->resize(1001, 600);
    view->show();
    QTRY_COMPARE(view->holder().text(), QStringLiteral("draft"));
    view->holder().setSelection(TextSelection::collapsed(5));
    QTest::keyClicks(view->editor()->textField(), QStringLiteral("s"));
    view->editor()->onTap(EditorAction::bold);
    view->openPost(QDir::tempPath(), QStringLiteral("a.md"), {QStringLiteral("# post"), {}});
    using Kind = TextChange::Kind;
    // In order: the restored draft, the typed "s", the bold button and the opened post. The button
    // sets a new value, yet it counts as typed.
    QCOMPARE(kinds, QList<Kind>({Kind::wholeText, Kind::typed, Kind::typed, Kind::wholeText}));
    // Compared without waiting: the post is in the preview as soon as openPost returns, its
    // heading mark already turned into a heading.
    QCOMPARE(shownText(view->preview()).trimmed(), QStringLiteral("post"));
}

// The draft is the text alone: moving the caret leaves it be.
void TestWorkspace::aMovedCaretStoresNoDraft()
{
    auto view = restoredView(QStringLiteral("some text"), 4);
    QVERIFY(view);
    // Created after the restore has been saved back, so that save is not counted.
    QSignalSpy stored(&store(), &SettingsStore::valueSet);
    QTest::keyClick(view->editor()->textField(), Qt::Key_Left);
    // Left has moved the caret from 4 to 3, and this selects from there to the end, "e text".
    // Neither step alters the text.
    QTest::keyClick(view->editor()->textField(), Qt::Key_End, Qt::ShiftModifier);
    // Without this turn of the event loop a save still pending would be missed and the count of 0
    // would prove nothing.
    QCoreApplication::processEvents();
    QCOMPARE(stored.count(), 0);
    QTest::keyClicks(view->editor()->textField(), QStringLiteral("x"));
    QTRY_COMPARE(stored.count(), 1);
    // The "x" replaces the selected "e text", which leaves "som" and the new letter.
    QCOMPARE(store().value(draftKey), QStringLiteral("somx"));
}

// The styles lie beside the text: what reaches the draft, on disk, is byte for byte what was
// restored and typed.
void TestWorkspace::stylingLeavesTheDraftBytesAlone()
{
    // Set before the workspace starts, whatever an earlier test left in the shared store.
    store().setValue(EditorStylingRow::key(), QStringLiteral("true"));
    // Front matter, a heading with an emoji, a code block and a table, with characters of one to
    // four bytes in UTF-8, so a shift or a lost character would show in the bytes.
    const QString draft = QStringLiteral("---\ntitle: 标题\n---\n# 标题 \U0001F600\n\n```cpp\nint "
                                         "x; // *no*\n```\n\n| a |\n|---|\n");
    auto view = restoredView(draft, int(draft.size()));
    QVERIFY(view);
    TextField *field = view->editor()->textField();
    // Waits until the heading's block carries formats. Without it the test could pass with no
    // style applied yet. The first "#" of the draft is that heading, and its offset in the text is
    // turned into a position in the document.
    QTRY_VERIFY(!field->document()
                     ->findBlock(field->documentPosition(draft.indexOf(u'#')))
                     .layout()
                     ->formats()
                     .isEmpty());
    type(field, QStringLiteral("\n**b** `c` ~~d~~ > e"));
    const QString expected = draft + QStringLiteral("\n**b** `c` ~~d~~ > e");
    QTRY_COMPARE(store().value(draftKey), expected);
    store().flush();
    // Read from the file by a new store, so the bytes compared are those on disk and not those in
    // memory.
    QCOMPARE(SettingsStore(SettingsStore::filePath()).value(draftKey)->toUtf8(), expected.toUtf8());
    QCOMPARE(field->toPlainText(), expected);
}

void TestWorkspace::stylingFollowsItsSetting()
{
    store().setValue(EditorStylingRow::key(), QStringLiteral("false"));
    auto view = restoredView(QStringLiteral("# title\n"), 0);
    QVERIFY(view);
    EditorStyler *styler = view->editor()->styler();
    // The setting is picked up some time after the start, so the first check waits. The later ones
    // do not: a running workspace must follow a change of the setting before setValue returns, in
    // both directions.
    QTRY_VERIFY(!styler->isEnabled());
    store().setValue(EditorStylingRow::key(), QStringLiteral("true"));
    QVERIFY(styler->isEnabled());
    store().setValue(EditorStylingRow::key(), QStringLiteral("false"));
    QVERIFY(!styler->isEnabled());
}

// The workspace is made of widgets, so the tests need the full application that this macro
// creates.
QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
