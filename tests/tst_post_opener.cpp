/*
 * Drives the whole application window through saving, opening, replacing and forgetting posts, and
 * compares the editor, the status line and the bytes on disk. AppUnderTest wraps the window and
 * offers a user's steps; its dialog, toast and page checks show how far the app has come. A
 * restart is played by destroying one AppUnderTest and building another: the two share only the
 * settings store and the blog folder, which therefore carry the draft and the open post. The app
 * works across event loop turns, so checks on its results mostly poll, and the toast must be
 * hidden before a save whose message is awaited.
 */
#include "app/app.h"
#include "app/app_commands.h"
#include "app/app_window.h"
#include "app/workspace.h"
#include "editor/editor_pane.h"
#include "editor/status_line.h"
#include "posts/open_post.h"
#include "posts/post_browser.h"
#include "posts/post_session.h"
#include "test_fixtures.h"
#include "ui/alert_dialog.h"
#include "ui/app_bar.h"
#include "ui/line_field.h"
#include "ui/page_stack.h"
#include "ui/text_field.h"
#include "ui/toast.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The settings shared with the app: the blog folder, the text restored into the editor at start,
// and the open post as written by OpenPost::toSetting().
const QString pathKey = QStringLiteral("kest_path");
const QString draftKey = QStringLiteral("kest_tmp");
const QString postKey = QStringLiteral("kest_post");

// Opened without text mode, so CR and LF reach the disk exactly as given. The file is flushed and
// closed on return. A failed QVERIFY leaves only this helper; the calling test runs on with the
// failure recorded.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The marker keeps a file that cannot be opened apart from an empty one, so a lost post shows in
// the comparison.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Whether `text` is `expected` with a local date and time ("2026-12-15 19:30:00") for each
// "<date>" in it.
bool withDates(const QString &text, const QString &expected)
{
    // The pieces are the fixed text around the dates. "<date>|<date>" splits into "", "|" and "",
    // so a text of 19 + 1 + 19 = 39 characters is walked as date, bar, date.
    const QStringList pieces = expected.split(QStringLiteral("<date>"));
    const qsizetype dateLength = 19;
    qsizetype at = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            // Near the end of the text mid() returns fewer than 19 characters, which do not parse
            // as a date, so a cut-off date is refused here.
            const QString date = text.mid(at, dateLength);
            if (!QDateTime::fromString(date, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
                return false;
            at += dateLength;
        }
        // sliced() demands a position inside the text, hence the clamp; left() merely shortens,
        // and a short remainder then differs from the piece.
        if (QStringView(text).sliced(std::min(at, text.size())).left(pieces.at(i).size()) !=
            pieces.at(i))
            return false;
        at += pieces.at(i).size();
    }
    // Text left over after the last piece is a mismatch too.
    return at == text.size();
}

// The app's window over a blog folder, driven as a user would.
struct AppUnderTest {
    App window;

    explicit AppUnderTest(const QString &folder)
    {
        // The member window is constructed before this body runs, so the folder is stored when App
        // already exists but before it is shown. A draft or remembered post that a test wants
        // restored has to be in the settings before AppUnderTest is created.
        SettingsStore::instance().setValue(pathKey, folder);
        window.resize(1400, 700);
        window.show();
        // Without an active window there is no focus widget and window shortcuts such as Ctrl+N do
        // not fire.
        QApplication::setActiveWindow(&window);
        // The draft and the open post arrive on a later turn.
        QCoreApplication::processEvents();
    }

    Workspace *workspace() { return window.home()->workspace(); }
    TextHolder &holder() { return workspace()->holder(); }
    QString text() { return holder().text(); }
    QString status() { return workspace()->statusLine()->text(); }
    // The keys are sent to the editor's field itself, wherever the focus is, and go in at its
    // current caret.
    void type(const QString &typed) { QTest::keyClicks(workspace()->editor()->textField(), typed); }
    void setText(const QString &text)
    {
        holder().setValue({text, TextSelection::collapsed(0), {}});
    }

    // A dialog that exists but is hidden counts as absent, so a null answer means that the user
    // sees no such dialog.
    AlertDialog *dialog(const QString &name)
    {
        AlertDialog *found = window.findChild<AlertDialog *>(name);
        return found && found->isVisible() ? found : nullptr;
    }
    // Finds the button by its visible label. With no such label nothing is clicked and no failure
    // is raised here; the caller's next check has to notice. The dialog must not be null.
    static void press(AlertDialog *dialog, const QString &action)
    {
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == action)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    // Ctrl+S, then the name (nothing typed keeps the offered one) and Enter.
    void save(const QString &name = QString())
    {
        // A toast left from an earlier save would satisfy expectSaved() at once, before this save
        // has finished.
        window.toast()->hide();
        window.commands()->action(EditorAction::save)->trigger();
        AlertDialog *nameDialog = dialog(QStringLiteral("save_dialog"));
        QVERIFY(nameDialog);
        QLineEdit *field = nameDialog->findChild<LineField *>()->lineEdit();
        // The offered name is selected when the dialog opens, so typing replaces it instead of
        // adding to it.
        if (!name.isEmpty())
            QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Polls, because the save may report on a later turn. It proves something only if the toast
    // was hidden before the save began, as save() does.
    void expectSaved()
    {
        QTRY_VERIFY(window.toast()->isVisible());
        QCOMPARE(window.toast()->text(), QStringLiteral("保存成功！"));
    }

    // Needs at least one post in the blog folder, since it waits until the list has an item.
    PostBrowser *openBrowser()
    {
        window.commands()->action(EditorAction::files)->trigger();
        auto *browser = qobject_cast<PostBrowser *>(window.pageStack()->currentWidget());
        // The QVERIFY macros leave with a plain return, which a function returning a pointer
        // cannot contain, so they stand in a lambda without a result. After a failure the pointer
        // is still returned, and may be null.
        [&] {
            QVERIFY(browser);
            QTRY_VERIFY(browser->list()->count() > 0);
        }();
        return browser;
    }
    // Double-clicks the post `name` in the browser.
    void openPost(PostBrowser *browser, const QString &name)
    {
        const auto items = browser->list()->findItems(name, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        // visualItemRect() answers in viewport coordinates, so the mouse events go to the viewport
        // and not to the list around it.
        const QPoint at = browser->list()->visualItemRect(items.first()).center();
        QWidget *viewport = browser->list()->viewport();
        // An item view takes a double-click only on the item that was pressed just before; without
        // this press the event would count as a mere press.
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }
};

} // namespace

// Qt Test runs the private slots in the order declared, with init() before each test row. The
// settings store lives for the whole run, so what a test stores there and init() does not clear,
// such as the template, is met by the tests after it.
class TestPostOpener : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useTemporarySettings(); }
    void init();
    void savedPostIsSavedBackWithoutAQuestion();
    void openedPostIsEditedAndSavedBack_data();
    void openedPostIsEditedAndSavedBack();
    void postKeepsItsLineEndings_data();
    void postKeepsItsLineEndings();
    void postIsSavedBackToItsOwnFile_data();
    void postIsSavedBackToItsOwnFile();
    void postChangedOnDiskIsNeverOverwrittenSilently_data();
    void postChangedOnDiskIsNeverOverwrittenSilently();
    void unsavedTextIsReplacedOnlyWhenConfirmed_data();
    void unsavedTextIsReplacedOnlyWhenConfirmed();
    void unreadablePostIsNotOpened_data();
    void unreadablePostIsNotOpened();
    void restartStillKnowsThePost();
    // Runs before any test stores a template.
    void newPostStartsFromTheTemplate_data();
    void newPostStartsFromTheTemplate();
    void cleanAndNewPostForgetThePost_data();
    void cleanAndNewPostForgetThePost();
    void browserStartsANewPost();
    void deletedOpenPostIsForgotten();
    void removedPostIsWrittenAnewUnderItsName();
    void anotherBlogFolderForgetsThePost();
    void rememberedPostIsNeverTakenAsAPath_data();
    void rememberedPostIsNeverTakenAsAPath();
    void browserShowsWhichPostIsShown();

private:
    // Holds the blog folder of the current test row. An AppUnderTest is local to its test and so
    // is gone before init() puts another folder here.
    std::unique_ptr<QTemporaryDir> m_blog;
    [[nodiscard]] QString post(const QString &name) const { return m_blog->filePath(name); }
};

void TestPostOpener::init()
{
    // The new folder is made before the old QTemporaryDir is destroyed, which deletes its files,
    // so two rows never share a path.
    m_blog = std::make_unique<QTemporaryDir>();
    SettingsStore::instance().setValue(draftKey, QString());
    SettingsStore::instance().setValue(postKey, QString());
}

// A first save binds the draft to a.md, and a second save to that same file needs no overwrite
// question because nobody else has touched it.
void TestPostOpener::savedPostIsSavedBackWithoutAQuestion()
{
    AppUnderTest app(m_blog->path());
    // An empty new draft counts as saved, so there is nothing to warn about before the first key.
    QCOMPARE(app.status(), QStringLiteral("新草稿  ·  已保存  ·  字数 0  ·  约 1 分钟"));
    app.type(QStringLiteral("first words"));
    QVERIFY(app.status().startsWith(QStringLiteral("新草稿  ·  未保存  ·  字数 2")));
    // Only "a" is typed; the status below shows that the app added the .md.
    app.save(QStringLiteral("a"));
    app.expectSaved();
    QCOMPARE(app.status(), QStringLiteral("a.md  ·  已保存  ·  字数 2  ·  约 1 分钟"));

    app.type(QStringLiteral(" more"));
    QVERIFY(app.status().startsWith(QStringLiteral("a.md  ·  未保存")));
    // The dialog offers the post's name, selected; Enter keeps it.
    app.window.toast()->hide();
    // Triggered by hand instead of through save(), which would press Enter before the offered name
    // could be looked at.
    app.window.commands()->action(EditorAction::save)->trigger();
    QLineEdit *name = app.dialog(QStringLiteral("save_dialog"))->findChild<QLineEdit *>();
    QCOMPARE(name->text(), QStringLiteral("a"));
    QCOMPARE(name->selectedText(), QStringLiteral("a"));
    QTest::keyClick(name, Qt::Key_Return);
    app.expectSaved();
    QVERIFY(!app.dialog(QStringLiteral("overwrite_dialog")));
    QCOMPARE(contentOf(post(QStringLiteral("a.md"))), QByteArray("first words more"));
    QVERIFY(app.status().startsWith(QStringLiteral("a.md  ·  已保存")));
}

void TestPostOpener::openedPostIsEditedAndSavedBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("double-click") << QStringLiteral("double-click");
    QTest::newRow("Enter on the selected item") << QStringLiteral("Enter");
    QTest::newRow("编辑 for the shown post") << QStringLiteral("编辑");
}

// The three ways of opening a post must end in the same state: browser closed, text loaded, caret
// at the start and focus in the editor.
void TestPostOpener::openedPostIsEditedAndSavedBack()
{
    QFETCH(QString, how);
    // Mixed on purpose: CRLF first and a lone LF at the end. The editor sees LF throughout, and
    // the save below turns the last break into CRLF as well.
    const QByteArray original = "# B\r\n\r\n中文 text\n";
    writeFile(post(QStringLiteral("b.md")), original);
    writeFile(post(QStringLiteral("a.md")), "a");
    AppUnderTest app(m_blog->path());
    PostBrowser *browser = app.openBrowser();
    const QPoint bItem =
        browser->list()
            ->visualItemRect(browser->list()->findItems("b.md", Qt::MatchExactly)[0])
            .center();
    if (how == QStringLiteral("double-click")) {
        app.openPost(browser, QStringLiteral("b.md"));
    } else {
        // The spy has to exist before the click, or a post shown at once would be missed. Enter
        // and the edit action are used only after the post is shown.
        QSignalSpy shown(browser, &PostBrowser::postShown);
        QTest::mouseClick(browser->list()->viewport(), Qt::LeftButton, {}, bItem);
        QVERIFY(shown.wait(5000));
        QCOMPARE(browser->list()->currentItem()->text(), QStringLiteral("b.md"));
        QVERIFY(browser->list()->currentItem()->isSelected());
        if (how == QStringLiteral("Enter"))
            QTest::keyClick(browser->list(), Qt::Key_Return);
        else
            browser->editAction()->trigger();
    }
    // Depth 1 means that the browser page has left the stack and the editor is on top again.
    QTRY_COMPARE(app.window.pageStack()->depth(), 1);
    // The exact text in the editor's line breaks, as one undoable change, the cursor at the start.
    QCOMPARE(app.text(), QString::fromUtf8(original).replace(QStringLiteral("\r\n"), "\n"));
    QCOMPARE(app.holder().selection(), TextSelection::collapsed(0));
    QCOMPARE(QApplication::focusWidget(), app.workspace()->editor()->textField());
    // The four words are B, each of the two Chinese characters, and "text"; the heading mark is
    // not counted.
    QVERIFY(app.status().startsWith(QStringLiteral("b.md  ·  已保存  ·  字数 4")));

    app.type(QStringLiteral("Edited "));
    app.save();
    app.expectSaved();
    QVERIFY(!app.dialog(QStringLiteral("overwrite_dialog")));
    QCOMPARE(contentOf(post(QStringLiteral("b.md"))), app.text().toUtf8().replace("\n", "\r\n"));
    // The neighbouring post shows that the save reached only the file that was opened.
    QCOMPARE(contentOf(post(QStringLiteral("a.md"))), QByteArray("a"));
}

void TestPostOpener::postKeepsItsLineEndings_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QByteArray>("savedBack"); // after typing "x" at the start
    QTest::newRow("LF") << QByteArray("# A\n\nb\n") << QStringLiteral("# A\n\nb\n")
                        << QByteArray("x# A\n\nb\n");
    QTest::newRow("CRLF") << QByteArray("# A\r\n\r\nb\r\n") << QStringLiteral("# A\n\nb\n")
                          << QByteArray("x# A\r\n\r\nb\r\n");
    QTest::newRow("CRLF without a final line break")
        << QByteArray("# A\r\nb") << QStringLiteral("# A\nb") << QByteArray("x# A\r\nb");
    // The LF after "b" comes back as CRLF: one kind of line break is remembered for the whole
    // post, not one for each line.
    QTest::newRow("mixed: the first line break decides")
        << QByteArray("# A\r\nb\nc\r\n") << QStringLiteral("# A\nb\nc\n")
        << QByteArray("x# A\r\nb\r\nc\r\n");
}

// A post written on Windows goes back with its own line breaks, though the editor works in LF; the
// next run still knows them, and that the text is saved.
void TestPostOpener::postKeepsItsLineEndings()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QString, edited);
    QFETCH(QByteArray, savedBack);
    writeFile(post(QStringLiteral("a.md")), onDisk);
    {
        AppUnderTest app(m_blog->path());
        app.openPost(app.openBrowser(), QStringLiteral("a.md"));
        QTRY_COMPARE(app.text(), edited);
        QVERIFY(app.status().startsWith(QStringLiteral("a.md  ·  已保存")));
        // Gives queued work a turn before the window is destroyed; the next window can only find
        // what has been stored by then.
        QCoreApplication::processEvents();
    }
    // A second run on the same settings. The post counts as saved although the editor's LF text
    // and the CRLF file differ byte for byte, so the comparison must allow for line endings.
    AppUnderTest app(m_blog->path());
    QTRY_COMPARE(app.text(), edited);
    QTRY_VERIFY(app.status().startsWith(QStringLiteral("a.md  ·  已保存")));
    app.type(QStringLiteral("x"));
    app.save();
    app.expectSaved();
    QVERIFY(!app.dialog(QStringLiteral("overwrite_dialog")));
    QCOMPARE(contentOf(post(QStringLiteral("a.md"))), savedBack);
    QVERIFY(app.status().startsWith(QStringLiteral("a.md  ·  已保存")));
}

void TestPostOpener::postIsSavedBackToItsOwnFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("offered");
    QTest::newRow("a Markdown post is offered without .md") << "b.md"
                                                            << "b";
    QTest::newRow("an upper-case extension is kept") << "UPPER.MD"
                                                     << "UPPER.MD";
    QTest::newRow("another extension is kept") << "notes.txt"
                                               << "notes.txt";
}

// The name offered in the dialog must lead back to the same file: "b" has .md added again, while
// "UPPER.MD" and "notes.txt" are used whole.
void TestPostOpener::postIsSavedBackToItsOwnFile()
{
    QFETCH(QString, fileName);
    QFETCH(QString, offered);
    writeFile(post(fileName), "old");
    AppUnderTest app(m_blog->path());
    app.openPost(app.openBrowser(), fileName);
    QTRY_COMPARE(app.text(), QStringLiteral("old"));
    app.type(QStringLiteral("new "));
    app.window.toast()->hide();
    app.window.commands()->action(EditorAction::save)->trigger();
    QLineEdit *name = app.dialog(QStringLiteral("save_dialog"))->findChild<QLineEdit *>();
    QCOMPARE(name->text(), offered);
    QTest::keyClick(name, Qt::Key_Return);
    app.expectSaved();
    QVERIFY(!app.dialog(QStringLiteral("overwrite_dialog")));
    QCOMPARE(contentOf(post(fileName)), QByteArray("new old"));
    // A name mapped wrongly, such as "notes.txt.md", would leave a second file beside the post.
    QCOMPARE(QDir(m_blog->path()).entryList(QDir::Files), QStringList{fileName});
    QVERIFY(app.status().startsWith(fileName + QStringLiteral("  ·  已保存")));
}

void TestPostOpener::postChangedOnDiskIsNeverOverwrittenSilently_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("覆盖 writes the editor's text") << QStringLiteral("覆盖");
    QTest::newRow("取消 keeps the other text") << QStringLiteral("取消");
}

void TestPostOpener::postChangedOnDiskIsNeverOverwrittenSilently()
{
    QFETCH(QString, answer);
    writeFile(post(QStringLiteral("b.md")), "mine");
    AppUnderTest app(m_blog->path());
    app.openPost(app.openBrowser(), QStringLiteral("b.md"));
    QTRY_COMPARE(app.text(), QStringLiteral("mine"));
    // Another program writes the post meanwhile.
    writeFile(post(QStringLiteral("b.md")), "someone else's longer text");
    // Nothing is done in the editor: the app notices the foreign write by itself and calls the
    // unchanged text unsaved, since it no longer matches the file.
    QTRY_VERIFY(app.status().startsWith(QStringLiteral("b.md  ·  未保存")));
    app.save();
    AlertDialog *ask = nullptr;
    // The assignment runs at each poll, so afterwards ask points to the dialog that ended the
    // wait.
    QTRY_VERIFY((ask = app.dialog(QStringLiteral("overwrite_dialog"))));
    QCOMPARE(ask->windowTitle(), QStringLiteral("文件「b.md」已在别处修改，是否覆盖？"));
    AppUnderTest::press(ask, answer);
    if (answer == QStringLiteral("覆盖")) {
        app.expectSaved();
        QCOMPARE(contentOf(post(QStringLiteral("b.md"))), QByteArray("mine"));
    } else {
        // The file is read only once the dialog has closed, so a write set off by the wrong answer
        // has had its chance to show.
        QTRY_VERIFY(!app.dialog(QStringLiteral("overwrite_dialog")));
        QCOMPARE(contentOf(post(QStringLiteral("b.md"))), QByteArray("someone else's longer text"));
    }
}

void TestPostOpener::unsavedTextIsReplacedOnlyWhenConfirmed_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("取消 keeps the text") << QStringLiteral("取消");
    QTest::newRow("替换 opens the post") << QStringLiteral("替换");
}

// The typed words exist nowhere on disk, so opening a post over them has to ask first.
void TestPostOpener::unsavedTextIsReplacedOnlyWhenConfirmed()
{
    QFETCH(QString, answer);
    writeFile(post(QStringLiteral("b.md")), "the post");
    AppUnderTest app(m_blog->path());
    app.type(QStringLiteral("unsaved words"));
    PostBrowser *browser = app.openBrowser();
    app.openPost(browser, QStringLiteral("b.md"));
    AlertDialog *ask = nullptr;
    QTRY_VERIFY((ask = app.dialog(QStringLiteral("replace_text_dialog"))));
    QCOMPARE(ask->windowTitle(), QStringLiteral("当前内容尚未保存，是否替换？"));
    AppUnderTest::press(ask, answer);
    if (answer == QStringLiteral("替换")) {
        QTRY_COMPARE(app.text(), QStringLiteral("the post"));
        QCOMPARE(app.window.pageStack()->depth(), 1);
        // One undo step brings the replaced text back.
        QTest::keyClick(app.workspace()->editor()->textField(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(app.text(), QStringLiteral("unsaved words"));
    } else {
        QCOMPARE(app.text(), QStringLiteral("unsaved words"));
        // Depth 2 means that the browser is still on top, so the user can pick another post after
        // refusing.
        QCOMPARE(app.window.pageStack()->depth(), 2);
    }
}

void TestPostOpener::unreadablePostIsNotOpened_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("toast");
    // The first byte, 0xB2, can only continue a UTF-8 sequence and never begin one, so strict
    // decoding fails at once.
    QTest::newRow("not UTF-8") << QByteArray("\xB2\xE2\xCA\xD4 GBK")
                               << QStringLiteral("无法打开「bad.md」：不是有效的 UTF-8 文本");
    // Empty content is this table's mark for a post that is deleted once the browser has listed
    // it.
    QTest::newRow("removed after listing")
        << QByteArray() << QStringLiteral("无法打开「bad.md」：文件不存在");
}

void TestPostOpener::unreadablePostIsNotOpened()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, toast);
    // The post to be removed still needs a file at first, or the browser would have nothing to
    // list and click.
    writeFile(post(QStringLiteral("bad.md")), content.isEmpty() ? QByteArray("x") : content);
    AppUnderTest app(m_blog->path());
    app.type(QStringLiteral("untouched"));
    // Saving first binds the session to kept.md and leaves no unsaved text, so no replace question
    // comes between the double-click and the error.
    app.save(QStringLiteral("kept"));
    app.expectSaved();
    PostBrowser *browser = app.openBrowser();
    if (content.isEmpty())
        QFile::remove(post(QStringLiteral("bad.md")));
    app.openPost(browser, QStringLiteral("bad.md"));
    QTRY_COMPARE(app.window.toast()->text(), toast);
    QCOMPARE(app.text(), QStringLiteral("untouched"));
    // A failed opening leaves the user in the browser, with the editor's text and its post
    // unchanged.
    QCOMPARE(app.window.pageStack()->depth(), 2);
    QVERIFY(app.status().startsWith(QStringLiteral("kept.md  ·  已保存")));
}

// Three runs in a row: the first opens the post, the second restores it and adds a letter without
// saving, the third restores that edit and saves it.
void TestPostOpener::restartStillKnowsThePost()
{
    writeFile(post(QStringLiteral("b.md")), "# Post b");
    {
        AppUnderTest app(m_blog->path());
        app.openPost(app.openBrowser(), QStringLiteral("b.md"));
        QTRY_COMPARE(app.text(), QStringLiteral("# Post b"));
        QCoreApplication::processEvents();
    }
    {
        AppUnderTest app(m_blog->path());
        QTRY_COMPARE(app.text(), QStringLiteral("# Post b"));
        QTRY_COMPARE(app.status(), QStringLiteral("b.md  ·  已保存  ·  字数 2  ·  约 1 分钟"));
        // The restored caret is not placed: typing starts at the top, as the toolbar does.
        app.type(QStringLiteral("x"));
        QCoreApplication::processEvents();
    }
    AppUnderTest app(m_blog->path());
    QTRY_COMPARE(app.text(), QStringLiteral("x# Post b"));
    // The restored draft "x# Post b" differs from the "# Post b" on disk, so the state is unsaved,
    // yet the post's name is still known.
    QTRY_VERIFY(app.status().startsWith(QStringLiteral("b.md  ·  未保存")));
    app.save();
    app.expectSaved();
    // The file itself has not changed since it was opened two runs earlier, so the save raises no
    // question.
    QVERIFY(!app.dialog(QStringLiteral("overwrite_dialog")));
    QCOMPARE(contentOf(post(QStringLiteral("b.md"))), QByteArray("x# Post b"));
}

void TestPostOpener::newPostStartsFromTheTemplate_data()
{
    QTest::addColumn<QString>("stored");   // null: none stored
    QTest::addColumn<QString>("expected"); // <date> stands for the local date and time
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("toast");
    // The caret of 11 is the 4 characters of "---" with its line break plus the 7 of "title: ",
    // space included. This row needs an untouched template setting, so it comes before the rows
    // that store one.
    QTest::newRow("none stored: front matter, caret after the title")
        << QString() << QStringLiteral("---\ntitle: \ndate: <date>\ntags: []\n---\n\n") << 11
        << QString();
    // "title:" begins at 18, after 10 + 1 + 6 + 1 characters, and is 6 long: the caret is 24,
    // right after the colon, as no space follows it.
    QTest::newRow("slug and unclosed braces stay as typed")
        << QStringLiteral("# {{slug}}\n{{date\ntitle:x {{")
        << QStringLiteral("# {{slug}}\n{{date\ntitle:x {{") << 24 << QString();
    // Two dates of 19 characters and the bar make 39, the end of the text.
    QTest::newRow("every date, caret at the end without a title")
        << QStringLiteral("{{date}}|{{date}}") << QStringLiteral("<date>|<date>") << 39
        << QString();
    // Of 1,048,576 characters the first 65,536 remain. There is no title line, so the caret goes
    // to the end, and the toast tells the user of the cut.
    QTest::newRow("a template of 1 MB is cut")
        << QString(1 << 20, u'x') << QString(64 * 1024, u'x') << 64 * 1024
        << QStringLiteral("新文章模板过长，只用了前 64 KB");
}

void TestPostOpener::newPostStartsFromTheTemplate()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QFETCH(int, caret);
    QFETCH(QString, toast);
    if (!stored.isNull())
        SettingsStore::instance().setValue(QStringLiteral("kest_template"), stored);
    AppUnderTest app(m_blog->path());
    app.type(QStringLiteral("old"));
    // Blanks any earlier message, so that rows expecting no toast do not compare against an old
    // one.
    app.window.toast()->setText(QString());
    QTest::keyClick(app.workspace()->editor()->textField(), Qt::Key_N, Qt::ControlModifier);
    // The date is the clock's at the moment of the key press, so its form is checked and not its
    // value. A failure prints the first 80 characters.
    QTRY_VERIFY2(withDates(app.text(), expected), qPrintable(app.text().left(80)));
    QCOMPARE(app.holder().selection(), TextSelection::collapsed(caret));
    QCOMPARE(app.window.toast()->text(), toast);
    QVERIFY(app.status().startsWith(QStringLiteral("新草稿")));
    // One undo step brings the old text back.
    QTest::keyClick(app.workspace()->editor()->textField(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(app.text(), QStringLiteral("old"));
}

void TestPostOpener::cleanAndNewPostForgetThePost_data()
{
    QTest::addColumn<bool>("byNewPost");
    QTest::newRow("clean") << false;
    QTest::newRow("Ctrl+N") << true;
}

// Clearing the editor and starting a new post both cut the tie to old.md, so that a later save
// cannot land in it by accident.
void TestPostOpener::cleanAndNewPostForgetThePost()
{
    QFETCH(bool, byNewPost);
    AppUnderTest app(m_blog->path());
    app.type(QStringLiteral("old"));
    app.save(QStringLiteral("old"));
    app.expectSaved();
    // An empty template starts an empty post.
    SettingsStore::instance().setValue(QStringLiteral("kest_template"), QString());
    if (byNewPost)
        QTest::keyClick(app.workspace()->editor()->textField(), Qt::Key_N, Qt::ControlModifier);
    else
        app.window.commands()->action(EditorAction::clean)->trigger();
    QTRY_COMPARE(app.text(), QString());
    QVERIFY(app.status().startsWith(QStringLiteral("新草稿")));
    // Undo brings the text back as one step.
    QTest::keyClick(app.workspace()->editor()->textField(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(app.text(), QStringLiteral("old"));
    // Undo restores the text but not its tie to old.md: the name field is empty and the user has
    // to choose a name again.
    app.window.commands()->action(EditorAction::save)->trigger();
    QCOMPARE(app.dialog(QStringLiteral("save_dialog"))->findChild<QLineEdit *>()->text(),
             QString());
}

void TestPostOpener::browserStartsANewPost()
{
    SettingsStore::instance().setValue(QStringLiteral("kest_template"), QStringLiteral("title: "));
    writeFile(post(QStringLiteral("a.md")), "# a");
    AppUnderTest app(m_blog->path());
    PostBrowser *browser = app.openBrowser();
    QCOMPARE(browser->newAction()->text(), QStringLiteral("新建"));
    browser->list()->setFocus();
    // Sent to the list, not the editor: the shortcut has to work while the browser has the focus.
    QTest::keyClick(browser->list(), Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(app.window.pageStack()->depth(), 1);
    QTRY_COMPARE(app.text(), QStringLiteral("title: "));

    // The editor now holds nothing but the template's text. A replace question would keep the
    // browser open, and the depth would not fall back to 1.
    app.openBrowser()->newAction()->trigger();
    QTRY_COMPARE(app.window.pageStack()->depth(), 1);
}

void TestPostOpener::deletedOpenPostIsForgotten()
{
    QTemporaryDir data;
    // On Linux the user's trash lies below XDG_DATA_HOME, so anything the deletion puts there ends
    // up in a temporary folder and not in the real one.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    AppUnderTest app(m_blog->path());
    app.type(QStringLiteral("text"));
    app.save(QStringLiteral("gone"));
    app.expectSaved();
    PostBrowser *browser = app.openBrowser();
    browser->list()->setCurrentRow(0);
    browser->deleteAction()->trigger();
    AppUnderTest::press(app.dialog(QStringLiteral("delete_post_dialog")), QStringLiteral("删除"));
    // The session drops its post while the browser is still open, before the user returns to the
    // editor.
    QTRY_VERIFY(!app.workspace()->session().post());
    QVERIFY(!QFile::exists(post(QStringLiteral("gone.md"))));
    QTest::mouseClick(browser->findChild<AppBar *>()->backButton(), Qt::LeftButton);
    QTRY_COMPARE(app.window.pageStack()->depth(), 1);
    QVERIFY(app.status().startsWith(QStringLiteral("新草稿  ·  未保存")));
    // Deleting the file does not touch the editor; its text is now an unsaved new draft.
    QCOMPARE(app.text(), QStringLiteral("text"));
    qunsetenv("XDG_DATA_HOME");
}

// A file that vanishes behind the app's back keeps its name in the session, unlike one deleted in
// the browser, so a save with the offered name creates it again.
void TestPostOpener::removedPostIsWrittenAnewUnderItsName()
{
    AppUnderTest app(m_blog->path());
    app.type(QStringLiteral("kept"));
    app.save(QStringLiteral("gone"));
    app.expectSaved();
    QVERIFY(QFile::remove(post(QStringLiteral("gone.md"))));
    QTRY_VERIFY(app.status().startsWith(QStringLiteral("gone.md  ·  未保存")));
    app.save();
    app.expectSaved();
    QCOMPARE(contentOf(post(QStringLiteral("gone.md"))), QByteArray("kept"));
    QVERIFY(app.status().startsWith(QStringLiteral("gone.md  ·  已保存")));
}

void TestPostOpener::anotherBlogFolderForgetsThePost()
{
    AppUnderTest app(m_blog->path());
    app.type(QStringLiteral("text"));
    app.save(QStringLiteral("a"));
    app.expectSaved();
    QTemporaryDir other;
    // The folder changes while the app is running. The status is checked without polling, so the
    // app must have reacted by the time setValue() returns.
    SettingsStore::instance().setValue(pathKey, other.path());
    QVERIFY(app.status().startsWith(QStringLiteral("新草稿  ·  未保存")));
    QCOMPARE(app.text(), QStringLiteral("text"));
}

void TestPostOpener::rememberedPostIsNeverTakenAsAPath_data()
{
    QTest::addColumn<QString>("setting");
    // toSetting() writes these rows and the digest matches the draft "t" used below, so what sets
    // them apart from an ordinary setting is the name.
    const auto setting = [this](const QString &name) {
        OpenPost post{m_blog->path(), name, {1, 1}, OpenPost::digestOf(QStringLiteral("t"))};
        return post.toSetting();
    };
    QTest::newRow("absent or empty") << QString();
    QTest::newRow("not JSON") << QStringLiteral("{not json");
    QTest::newRow("no digest") << QStringLiteral(R"({"folder":"/x","name":"a.md"})");
    // Joined to the blog folder, this name would lead to a file beside it, and a save would write
    // there.
    QTest::newRow("a separator in the name") << setting(QStringLiteral("../outside.md"));
    // Refused as well, though Linux would take the backslash as an ordinary character of a file
    // name.
    QTest::newRow("a backslash in the name") << setting(QStringLiteral("..\\outside.md"));
    // It contains no separator but still leads out of the folder, so a search for separators alone
    // would let it through.
    QTest::newRow("the folder itself") << setting(QStringLiteral(".."));
}

void TestPostOpener::rememberedPostIsNeverTakenAsAPath()
{
    QFETCH(QString, setting);
    // The parser has to refuse the setting itself; the rest of the test shows that the app then
    // starts with the draft but without a post.
    QVERIFY(!OpenPost::fromSetting(setting));
    SettingsStore::instance().setValue(postKey, setting);
    SettingsStore::instance().setValue(draftKey, QStringLiteral("t"));
    AppUnderTest app(m_blog->path());
    QTRY_COMPARE(app.text(), QStringLiteral("t"));
    QVERIFY(app.status().startsWith(QStringLiteral("新草稿")));
    app.window.commands()->action(EditorAction::save)->trigger();
    // No name is offered, so nothing from the refused setting reaches the save path.
    QCOMPARE(app.dialog(QStringLiteral("save_dialog"))->findChild<QLineEdit *>()->text(),
             QString());
}

void TestPostOpener::browserShowsWhichPostIsShown()
{
    writeFile(post(QStringLiteral("a.md")), "A");
    writeFile(post(QStringLiteral("b.md")), "B");
    AppUnderTest app(m_blog->path());
    PostBrowser *browser = app.openBrowser();
    // Before a post is shown there is nothing that the edit action could open.
    QVERIFY(!browser->editAction()->isEnabled());
    QSignalSpy shown(browser, &PostBrowser::postShown);
    // The arrow keys move through the list and show each post.
    browser->list()->setFocus();
    QTest::keyClick(browser->list(), Qt::Key_Down);
    // wait() returns on the next signal, so it follows each key press: the first Down shows b.md
    // and the second a.md, and the content is read only after its own signal.
    QVERIFY(shown.wait(5000));
    QCOMPARE(browser->content(), QStringLiteral("B"));
    QTest::keyClick(browser->list(), Qt::Key_Down);
    QVERIFY(shown.wait(5000));
    QCOMPARE(browser->content(), QStringLiteral("A"));
    // Moving on replaces the selection instead of adding to it, so the marked item is the one
    // whose text is shown.
    QCOMPARE(browser->list()->selectedItems().size(), 1);
    QCOMPARE(browser->list()->selectedItems().first()->text(), QStringLiteral("a.md"));
    QVERIFY(browser->editAction()->isEnabled());
}

// Creates the QApplication that widgets need. The moc output is included below because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPostOpener)
#include "tst_post_opener.moc"
