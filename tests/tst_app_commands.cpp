/*
 * Checks that the app can be worked from the keyboard and that a key does what a click on its
 * toolbar entry does. Each test opens a fresh window through AppUnderTest, which first resets the
 * draft and the blog path in the settings store that all the tests share. Keys are sent to
 * whichever widget has the focus, so a test that types after closing a page, dialog or find bar
 * also proves that the focus came back. The outcome is read from the text holder, the page stack,
 * visible dialogs or saved files.
 */
#include "app/app.h"
#include "app/app_commands.h"
#include "app/app_window.h"
#include "app/settings_page.h"
#include "app/workspace.h"
#include "editor/editor_pane.h"
#include "editor/find_bar.h"
#include "editor/heading_chooser.h"
#include "posts/post_browser.h"
#include "test_fixtures.h"
#include "ui/alert_dialog.h"
#include "ui/app_bar.h"
#include "ui/line_field.h"
#include "ui/page_stack.h"
#include "ui/scroll_row.h"
#include "ui/text_field.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

// QTest::addColumn and QFETCH need EditorAction as a metatype. The declaration has to stand
// outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(EditorAction)

namespace {

// The app's window, shown and active, with an empty text and a fresh blog folder.
struct AppUnderTest {
    // Declared before the window, so the folder is made first and removed after the window is
    // gone.
    QTemporaryDir blog;
    App window;

    explicit AppUnderTest(QSize size = {1400, 700})
    {
        // The window member is already built at this point, but it has not yet loaded its draft.
        // Setting both keys here clears what the previous test left in the shared store, and
        // relies on the window reading them on a later turn.
        SettingsStore::instance().setValue(QStringLiteral("kest_tmp"), QString());
        SettingsStore::instance().setValue(QStringLiteral("kest_path"), blog.path());
        window.resize(size);
        window.show();
        // The keyboard helpers below follow focusWidget(), which needs an active window; being
        // shown is not enough.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The draft arrives on a later turn.
        QTRY_COMPARE(text(), QString());
    }

    [[nodiscard]] TextHolder &holder() { return window.home()->workspace()->holder(); }
    [[nodiscard]] QString text() { return holder().text(); }
    [[nodiscard]] TextField *field() { return window.home()->workspace()->editor()->textField(); }

    // Keys go where the keyboard is, as a user's would.
    static QWidget *focus()
    {
        // Looked up anew for each call, so typing follows the keyboard into pages and dialogs, and
        // type() and press() need no window of their own. Without a focused widget the active
        // window gets the key, where shortcuts can still react.
        QWidget *widget = QApplication::focusWidget();
        return widget ? widget : QApplication::activeWindow();
    }
    static void type(const QString &text) { QTest::keyClicks(focus(), text); }
    static void press(QKeyCombination key)
    {
        QTest::keyClick(focus(), key.key(), key.keyboardModifiers());
    }
    // A hidden entry fails here under its own name instead of being clicked unseen; heading
    // buttons therefore need the chooser expanded first. A failed check ends tap() but not the
    // test that called it.
    void tap(const QString &key)
    {
        auto *entry = window.findChild<QToolButton *>(key);
        QVERIFY2(entry && entry->isVisible(), qPrintable(key));
        QTest::mouseClick(entry, Qt::LeftButton);
    }
    void select(int base, int extent) { holder().setSelection({base, extent}); }
    [[nodiscard]] AlertDialog *dialog(const QString &name)
    {
        AlertDialog *found = window.findChild<AlertDialog *>(name);
        return found && found->isVisible() ? found : nullptr;
    }
};

struct Command {
    const char *entry;
    EditorAction type;
    int headingLevel;
    QKeyCombination key;
};

// Pairs a toolbar entry with the key that must do the same. Expected texts are not listed, since
// the test computes them with FormatMarkdown. One row added here is tested twice, on a selection
// and at a bare cursor.
const Command formattingCommands[] = {
    {"bold_button", EditorAction::bold, 1, Qt::CTRL | Qt::Key_B},
    {"italic_button", EditorAction::italic, 1, Qt::CTRL | Qt::Key_I},
    {"link_button", EditorAction::link, 1, Qt::CTRL | Qt::Key_K},
    {"image_button", EditorAction::image, 1, Qt::CTRL | Qt::SHIFT | Qt::Key_I},
    {"code_button", EditorAction::code, 1, Qt::CTRL | Qt::SHIFT | Qt::Key_C},
    {"quote_button", EditorAction::blockquote, 1, Qt::CTRL | Qt::SHIFT | Qt::Key_Q},
    {"list_button", EditorAction::list, 1, Qt::CTRL | Qt::SHIFT | Qt::Key_L},
    {"strikethrough_button", EditorAction::strikethrough, 1, Qt::CTRL | Qt::SHIFT | Qt::Key_X},
    {"separator_button", EditorAction::separator, 1, Qt::CTRL | Qt::SHIFT | Qt::Key_R},
    {"H1_button", EditorAction::title, 1, Qt::CTRL | Qt::Key_1},
    {"H3_button", EditorAction::title, 3, Qt::CTRL | Qt::Key_3},
    {"H6_button", EditorAction::title, 6, Qt::CTRL | Qt::Key_6},
};

} // namespace

class TestAppCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useTemporarySettings(); }
    void typingGoesIntoTheTextFromTheStart();
    void typingContinuesInsideNewMarkup_data();
    void typingContinuesInsideNewMarkup();
    void headingFromTheChooserThenTyping();
    void keyDoesWhatItsTapDoes_data();
    void keyDoesWhatItsTapDoes();
    void heldKeyAppliesOncePerRepeat();
    void pageClosesByBackOrEscapeAndTypingResumes_data();
    void pageClosesByBackOrEscapeAndTypingResumes();
    void keysDoNothingUnderAPage();
    void saveDialogGivesTheKeyboardBack_data();
    void saveDialogGivesTheKeyboardBack();
    void enterInTheNameFieldConfirms();
    void everyEntryNamesItsCommandAndKey_data();
    void everyEntryNamesItsCommandAndKey();
    void everyEntryReachableByMouseAtTheNarrowestWindow_data();
    void everyEntryReachableByMouseAtTheNarrowestWindow();
    void tabInTheFieldInsertsATab();
    void closingOverAPageKeepsTheDraft();
    void findBarOpensByKeyAndEscapeReturnsToTheText_data();
    void findBarOpensByKeyAndEscapeReturnsToTheText();
};

void TestAppCommands::typingGoesIntoTheTextFromTheStart()
{
    AppUnderTest app;
    QCOMPARE(QApplication::focusWidget(), app.field());
    AppUnderTest::type(QStringLiteral("first words"));
    QCOMPARE(app.text(), QStringLiteral("first words"));
}

void TestAppCommands::typingContinuesInsideNewMarkup_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("tap") << false;
    QTest::newRow("Ctrl+B") << true;
}

void TestAppCommands::typingContinuesInsideNewMarkup()
{
    QFETCH(bool, byKey);
    AppUnderTest app;
    // Bold at the bare cursor, offset 6, puts in two pairs of asterisks and leaves the cursor
    // between them, so the next word lands inside. After a tap this also needs the button to leave
    // the focus in the text field.
    AppUnderTest::type(QStringLiteral("Hello "));
    if (byKey)
        AppUnderTest::press(Qt::CTRL | Qt::Key_B);
    else
        app.tap(QStringLiteral("bold_button"));
    AppUnderTest::type(QStringLiteral("world"));
    QCOMPARE(app.text(), QStringLiteral("Hello **world**"));
}

void TestAppCommands::headingFromTheChooserThenTyping()
{
    AppUnderTest app;
    auto *chooser = app.window.findChild<HeadingChooser *>(QStringLiteral("H#_button"));
    QTest::mouseClick(chooser->findChild<QToolButton *>(QString(), Qt::FindDirectChildrenOnly),
                      Qt::LeftButton);
    QVERIFY(chooser->isExpanded());
    app.tap(QStringLiteral("H3_button"));
    AppUnderTest::type(QStringLiteral("Title"));
    QCOMPARE(app.text(), QStringLiteral("### Title"));
}

void TestAppCommands::keyDoesWhatItsTapDoes_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<EditorAction>("type");
    QTest::addColumn<int>("headingLevel");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("extent");
    for (const Command &command : formattingCommands) {
        const QString key = QKeySequence(command.key).toString();
        // Offsets 6 to 11 cover "world" in "Hello world", and 6 to 6 is a cursor right before it.
        // The key's text is part of the row name, so a failure tells which command broke.
        QTest::addRow("%s on a selection", qPrintable(key))
            << QString::fromLatin1(command.entry) << command.type << command.headingLevel
            << command.key << 6 << 11;
        QTest::addRow("%s at a bare cursor", qPrintable(key))
            << QString::fromLatin1(command.entry) << command.type << command.headingLevel
            << command.key << 6 << 6;
    }
}

// Text, cursor and undo step alike, and the key works wherever the field is.
void TestAppCommands::keyDoesWhatItsTapDoes()
{
    QFETCH(QString, entry);
    QFETCH(EditorAction, type);
    QFETCH(int, headingLevel);
    QFETCH(QKeyCombination, key);
    QFETCH(int, base);
    QFETCH(int, extent);
    const QString original = QStringLiteral("Hello world");

    QString tappedText;
    TextSelection tappedSelection;
    {
        // The scope destroys the tapped window before the keyed one opens. Two live windows would
        // compete for the focus and for the one stored draft.
        AppUnderTest tapped;
        AppUnderTest::type(original);
        tapped.select(base, extent);
        if (type == EditorAction::title)
            tapped.window.findChild<HeadingChooser *>()->setExpanded(true);
        tapped.tap(entry);
        tappedText = tapped.text();
        tappedSelection = tapped.holder().selection();
    }

    AppUnderTest keyed;
    AppUnderTest::type(original);
    keyed.select(base, extent);
    AppUnderTest::press(key);

    // The text is measured against the converter itself, called on the untouched original. The
    // selection is compared between tap and key, so there the two ways only have to agree with
    // each other.
    const ResultMarkdown expected =
        FormatMarkdown::convertToMarkdown(type, original, base, extent, headingLevel);
    QCOMPARE(keyed.text(), expected.newText);
    QCOMPARE(tappedText, expected.newText);
    QCOMPARE(keyed.holder().selection(), tappedSelection);
    QCOMPARE(QApplication::focusWidget(), keyed.field());
    // One undo must take back the whole command and stop there. If the command had merged with the
    // typing before it, "Hello world" would go too.
    AppUnderTest::press(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(keyed.text(), original);
}

void TestAppCommands::heldKeyAppliesOncePerRepeat()
{
    AppUnderTest app;
    AppUnderTest::type(QStringLiteral("x"));
    // A held key: one press, then presses marked as repeats, then the release.
    for (bool repeat : {false, true, true})
        QTest::simulateEvent(AppUnderTest::focus(), true, Qt::Key_B, Qt::ControlModifier, QString(),
                             repeat);
    QTest::simulateEvent(AppUnderTest::focus(), false, Qt::Key_B, Qt::ControlModifier, QString(),
                         false);
    // Each of the three presses puts in four asterisks at the cursor and leaves it in their
    // middle: it moves from 1 to 3, then 5, then 7, with six asterisks on either side at the end.
    // Each repeat is an undo step of its own, so the undos below go from twelve asterisks to eight
    // and then to four.
    QCOMPARE(app.text(), QStringLiteral("x************"));
    QCOMPARE(app.holder().selection(), TextSelection::collapsed(7));
    AppUnderTest::press(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(app.text(), QStringLiteral("x********"));
    AppUnderTest::press(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(app.text(), QStringLiteral("x****"));
}

void TestAppCommands::pageClosesByBackOrEscapeAndTypingResumes_data()
{
    QTest::addColumn<QKeyCombination>("openKey");
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("settings, back arrow") << (Qt::CTRL | Qt::Key_Comma) << false;
    QTest::newRow("settings, Esc") << (Qt::CTRL | Qt::Key_Comma) << true;
    QTest::newRow("browser, back arrow") << (Qt::CTRL | Qt::Key_O) << false;
    QTest::newRow("browser, Esc") << (Qt::CTRL | Qt::Key_O) << true;
}

void TestAppCommands::pageClosesByBackOrEscapeAndTypingResumes()
{
    QFETCH(QKeyCombination, openKey);
    QFETCH(bool, byEscape);
    AppUnderTest app;
    AppUnderTest::type(QStringLiteral("keep "));
    AppUnderTest::press(openKey);
    QCOMPARE(app.window.pageStack()->depth(), 2);
    if (byEscape)
        AppUnderTest::press(QKeyCombination(Qt::Key_Escape));
    else
        QTest::mouseClick(
            app.window.pageStack()->currentWidget()->findChild<AppBar *>()->backButton(),
            Qt::LeftButton);
    QCOMPARE(app.window.pageStack()->depth(), 1);
    // Nothing is clicked before this. That the words join into "keep going" shows that closing the
    // page gave back both the focus and the cursor's place behind the space.
    AppUnderTest::type(QStringLiteral("going"));
    QCOMPARE(app.text(), QStringLiteral("keep going"));
}

void TestAppCommands::keysDoNothingUnderAPage()
{
    AppUnderTest app;
    AppUnderTest::type(QStringLiteral("draft"));
    // With the whole text selected, a Ctrl+B that got through to the editor would visibly change
    // it. In the same way a Ctrl+O would make the stack three deep, and a Ctrl+S would show the
    // save dialog.
    app.select(0, 5);
    app.tap(QStringLiteral("config_button"));
    QVERIFY(qobject_cast<SettingsPage *>(app.window.pageStack()->currentWidget()));
    AppUnderTest::press(Qt::CTRL | Qt::Key_B);
    AppUnderTest::press(Qt::CTRL | Qt::Key_O);
    AppUnderTest::press(Qt::CTRL | Qt::Key_S);
    QCOMPARE(app.text(), QStringLiteral("draft"));
    QCOMPARE(app.window.pageStack()->depth(), 2);
    QVERIFY(!app.dialog(QStringLiteral("save_dialog")));
}

// An outcome is the label of the button to press, or Esc for the key. The name "exists" matches a
// file the test makes beforehand and so leads to the overwrite question, an empty name is refused,
// and "a" is never saved because both of its rows cancel.
void TestAppCommands::saveDialogGivesTheKeyboardBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("取消") << QStringLiteral("a") << QStringLiteral("取消");
    QTest::newRow("Esc") << QStringLiteral("a") << QStringLiteral("Esc");
    QTest::newRow("refused name") << QString() << QStringLiteral("确定");
    QTest::newRow("saved") << QStringLiteral("saved") << QStringLiteral("确定");
    QTest::newRow("overwrite answered 覆盖") << QStringLiteral("exists") << QStringLiteral("覆盖");
    QTest::newRow("overwrite answered 取消") << QStringLiteral("exists") << QStringLiteral("取消");
}

void TestAppCommands::saveDialogGivesTheKeyboardBack()
{
    QFETCH(QString, name);
    QFETCH(QString, outcome);
    AppUnderTest app;
    QFile existing(app.blog.filePath(QStringLiteral("exists.md")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    AppUnderTest::type(QStringLiteral("text"));
    AppUnderTest::press(Qt::CTRL | Qt::Key_S);
    AlertDialog *dialog = app.dialog(QStringLiteral("save_dialog"));
    QVERIFY(dialog);
    // Keys go to the active window, so typing any earlier could put the name into the text instead
    // of the dialog.
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    AppUnderTest::type(name);
    const auto press = [](AlertDialog *shown, const QString &action) {
        if (action == QStringLiteral("Esc")) {
            QTest::keyClick(shown, Qt::Key_Escape);
            return;
        }
        for (QPushButton *button : shown->findChildren<QPushButton *>()) {
            if (button->text() == action)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    };
    if (name == QStringLiteral("exists")) {
        press(dialog, QStringLiteral("确定"));
        AlertDialog *ask = nullptr;
        QTRY_VERIFY((ask = app.dialog(QStringLiteral("overwrite_dialog"))));
        press(ask, outcome);
    } else {
        press(dialog, outcome);
    }
    QTRY_COMPARE(QApplication::focusWidget(), app.field());
    // Whatever the outcome, these words must follow "text" directly: the dialogs may change
    // neither the content nor the cursor's place.
    AppUnderTest::type(QStringLiteral(" more"));
    QCOMPARE(app.text(), QStringLiteral("text more"));
}

void TestAppCommands::enterInTheNameFieldConfirms()
{
    AppUnderTest app;
    AppUnderTest::type(QStringLiteral("# Entered"));
    AppUnderTest::press(Qt::CTRL | Qt::Key_S);
    AlertDialog *dialog = app.dialog(QStringLiteral("save_dialog"));
    QVERIFY(dialog);
    // Neither button is drawn as the default.
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        QVERIFY(!button->isDefault());
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    AppUnderTest::type(QStringLiteral("entered"));
    AppUnderTest::press(QKeyCombination(Qt::Key_Return));
    QFile post(app.blog.filePath(QStringLiteral("entered.md")));
    QTRY_VERIFY(post.exists());
    QTRY_COMPARE(QApplication::focusWidget(), app.field());
    QVERIFY(post.open(QIODevice::ReadOnly));
    QCOMPARE(post.readAll(), QByteArray("# Entered"));
}

void TestAppCommands::everyEntryNamesItsCommandAndKey_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("bold") << "bold_button"
                          << "加粗 (Ctrl+B)";
    QTest::newRow("italic") << "italic_button"
                            << "斜体 (Ctrl+I)";
    QTest::newRow("quote") << "quote_button"
                           << "引用 (Ctrl+Shift+Q)";
    QTest::newRow("link") << "link_button"
                          << "链接 (Ctrl+K)";
    QTest::newRow("image") << "image_button"
                           << "图片 (Ctrl+Shift+I)";
    QTest::newRow("code") << "code_button"
                          << "代码 (Ctrl+Shift+C)";
    QTest::newRow("list") << "list_button"
                          << "列表 (Ctrl+Shift+L)";
    QTest::newRow("strikethrough") << "strikethrough_button"
                                   << "删除线 (Ctrl+Shift+X)";
    QTest::newRow("rule") << "separator_button"
                          << "分隔线 (Ctrl+Shift+R)";
    QTest::newRow("clean has no key") << "clean_button"
                                      << "清空";
    QTest::newRow("save") << "save_button"
                          << "保存 (Ctrl+S)";
    QTest::newRow("browser") << "files_button"
                             << "我的博客 (Ctrl+O)";
    QTest::newRow("settings") << "config_button"
                              << "应用设置 (Ctrl+,)";
    QTest::newRow("H2") << "H2_button"
                        << "二级标题 (Ctrl+2)";
    QTest::newRow("back arrow") << "back_button"
                                << "返回 (Esc)";
}

void TestAppCommands::everyEntryNamesItsCommandAndKey()
{
    QFETCH(QString, entry);
    QFETCH(QString, toolTip);
    AppUnderTest app;
    // Brings a back arrow into the window for the last row. The entries under the page, and the
    // heading button in the folded chooser, are still found because findChild does not look at
    // visibility.
    app.window.pageStack()->push(new SettingsPage);
    auto *button = app.window.findChild<QToolButton *>(entry);
    QVERIFY(button);
    QCOMPARE(button->toolTip(), toolTip);
}

void TestAppCommands::everyEntryReachableByMouseAtTheNarrowestWindow_data()
{
    QTest::addColumn<bool>("chooserOpen");
    QTest::newRow("heading chooser closed") << false;
    QTest::newRow("heading chooser open") << true;
}

// Only clicks: the arrows at the ends of the row bring every entry into view.
void TestAppCommands::everyEntryReachableByMouseAtTheNarrowestWindow()
{
    QFETCH(bool, chooserOpen);
    AppUnderTest app({1000, 600});
    auto *row = app.window.findChild<ScrollRow *>(QStringLiteral("toolbar"));
    app.window.findChild<HeadingChooser *>()->setExpanded(chooserOpen);
    QCOMPARE(row->height(), 44);
    QVERIFY(row->forwardArrow()->isVisible());
    QStringList keys;
    // Titles are left out because their level buttons sit in the chooser. The keys keep the order
    // of allEditorActions, and the loop below clicks the forward arrow alone, so that order has to
    // run along the row from its start to its end.
    for (EditorAction type : allEditorActions) {
        if (type != EditorAction::title)
            keys << EditorActions::key(type);
    }
    const auto fullyShown = [row](QWidget *entry) {
        // Both rectangles are in the row's coordinates: the entry is mapped there, and a
        // viewport's geometry is relative to its parent. An entry cut off by a single pixel does
        // not count as shown.
        const QRect inRow(entry->mapTo(row, QPoint(0, 0)), entry->size());
        return row->viewport()->geometry().contains(inRow);
    };
    for (const QString &key : keys) {
        auto *entry = app.window.findChild<QToolButton *>(key);
        // An entry already in view needs no click. The limit of 20 ends the loop when the arrow
        // has no effect, and the check after it then fails with the entry's key.
        for (int clicks = 0; !fullyShown(entry) && clicks < 20; ++clicks)
            QTest::mouseClick(row->forwardArrow(), Qt::LeftButton);
        QVERIFY2(fullyShown(entry), qPrintable(key));
    }
    // Bringing the last entry into view must also reach the end of the row, where the forward
    // arrow is disabled. The way back then has to stop exactly at 0.
    QVERIFY(!row->forwardArrow()->isEnabled());
    for (int clicks = 0; row->backArrow()->isEnabled() && clicks < 20; ++clicks)
        QTest::mouseClick(row->backArrow(), Qt::LeftButton);
    QCOMPARE(row->horizontalScrollBar()->value(), 0);
    QCOMPARE(QApplication::focusWidget(), app.field());
}

void TestAppCommands::tabInTheFieldInsertsATab()
{
    AppUnderTest app;
    AppUnderTest::type(QStringLiteral("a"));
    // Tab commonly moves the focus to the next widget; if it did so here, the "b" would not reach
    // the text.
    AppUnderTest::press(QKeyCombination(Qt::Key_Tab));
    AppUnderTest::type(QStringLiteral("b"));
    QCOMPARE(app.text(), QStringLiteral("a\tb"));
}

void TestAppCommands::closingOverAPageKeepsTheDraft()
{
    {
        AppUnderTest app;
        AppUnderTest::type(QStringLiteral("last words"));
        // As between a user's keys, the event loop turns.
        QCoreApplication::processEvents();
        AppUnderTest::press(Qt::CTRL | Qt::Key_O);
        QCOMPARE(app.window.pageStack()->depth(), 2);
        // The browser page still covers the editor when the window closes, and the window is
        // destroyed at the end of this scope, so the last words must be in the store by then.
        app.window.close();
    }
    SettingsStore::instance().flush();
    // A second store on the same path reads what is on disk. Asking instance() could answer from
    // memory and would not show that the flush had written the draft.
    QCOMPARE(SettingsStore(SettingsStore::filePath()).value(QStringLiteral("kest_tmp")),
             QStringLiteral("last words"));
}

void TestAppCommands::findBarOpensByKeyAndEscapeReturnsToTheText_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<bool>("replacing");
    QTest::newRow("Ctrl+F finds") << (Qt::CTRL | Qt::Key_F) << false;
    QTest::newRow("Ctrl+H replaces") << (Qt::CTRL | Qt::Key_H) << true;
}

void TestAppCommands::findBarOpensByKeyAndEscapeReturnsToTheText()
{
    QFETCH(QKeyCombination, key);
    QFETCH(bool, replacing);
    AppUnderTest app;
    AppUnderTest::type(QStringLiteral("some text"));
    AppUnderTest::press(key);
    FindBar *bar = app.window.findChild<FindBar *>();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->replaceField()->isVisible(), replacing);
    QCOMPARE(QApplication::focusWidget(), bar->findField());
    AppUnderTest::type(QStringLiteral("text"));
    AppUnderTest::press(QKeyCombination(Qt::Key_Escape));
    QVERIFY(!bar->isVisible());
    // If Escape left the found word selected, this key would replace it and give "some !". The
    // expected text needs the cursor behind the match with nothing selected.
    AppUnderTest::type(QStringLiteral("!"));
    QCOMPARE(app.text(), QStringLiteral("some text!"));
}

QTEST_MAIN(TestAppCommands)
#include "tst_app_commands.moc"
