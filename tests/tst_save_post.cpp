/*
 * Drives the save button of a complete App window and checks what lands in a temporary blog folder
 * and what the user is told. A Window holds the app and the folder; its helpers open the name
 * dialog, type a name and press a button. The app learns the folder only from the process-wide
 * SettingsStore, so a path set by one test is still set in the next and the order of the slots
 * matters. The toast and the overwrite question come on later turns of the event loop, so the
 * tests poll for them.
 */
#include "app/app.h"
#include "app/app_window.h"
#include "app/workspace.h"
#include "editor/editor_pane.h"
#include "test_fixtures.h"
#include "ui/alert_dialog.h"
#include "ui/line_field.h"
#include "ui/toast.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

const QString pathKey = QStringLiteral("kest_path");

// A file that cannot be opened reads as "<missing>" rather than as nothing. The row that expects
// an empty post would otherwise also pass when no post was written.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The app's window, whose frame runs the save, and a fresh blog folder.
struct Window {
    // Members are built in this order and destroyed in reverse: root has to stand before the
    // pointers taken from it, and the folder is removed only after the app is gone.
    QTemporaryDir blog;
    App root;
    EditorPane *editor = root.home()->workspace()->editor();
    TextHolder &holder = root.home()->workspace()->holder();
    Toast *toast = root.toast();

    // With false the stored path is left as it is, not cleared, so a test that wants no folder
    // needs a process in which none was set before.
    explicit Window(bool folderSet = true)
    {
        root.resize(1400, 700);
        root.show();
        // The workspace restores the draft on a later turn; the test's text comes after it.
        QCoreApplication::processEvents();
        if (folderSet)
            SettingsStore::instance().setValue(pathKey, blog.path());
    }

    QString post(const QString &fileName) const { return blog.filePath(fileName); }

    // Null when there is no dialog of that name or it is hidden. A dialog that was closed but
    // still exists as a child of root therefore counts as gone.
    AlertDialog *openDialog(const QString &name) const
    {
        AlertDialog *dialog = root.findChild<AlertDialog *>(name);
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    void tapSave()
    {
        QTest::mouseClick(editor->findChild<QToolButton *>("save_button"), Qt::LeftButton);
    }

    // Taps save, types the name and presses `action` in the name dialog.
    void save(const QString &name, const QString &action = QStringLiteral("确定"))
    {
        tapSave();
        // Looked up once, without polling: the click in tapSave() must have opened the dialog by
        // the time it returns.
        AlertDialog *dialog = openDialog(QStringLiteral("save_dialog"));
        QVERIFY(dialog);
        // Typed as one input-method commit, which is how non-Latin names arrive anyway.
        dialog->findChild<LineField *>()->lineEdit()->insert(name);
        // The click is delivered before press() returns, so callers can check right after save()
        // that the dialog has closed.
        press(dialog, action);
    }

    // Finds the button by its visible label, so a changed label fails the test here instead of
    // leaving the dialog silently open.
    static void press(AlertDialog *dialog, const QString &action)
    {
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == action) {
                QTest::mouseClick(button, Qt::LeftButton);
                // Stops at the first match, because the click may close the dialog and the
                // remaining buttons should not be touched after that.
                return;
            }
        }
        QFAIL(qPrintable("no action " + action));
    }

    void expectToast(const QString &text)
    {
        // A hidden toast counts as an empty string, so text left over from an earlier message
        // cannot match.
        QTRY_COMPARE(toast->isVisible() ? toast->text() : QString(), text);
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls the slot ending in
// _data first to fill the rows for the slot of the same name.
class TestSavePost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useTemporarySettings(); }
    // Runs first: the folder is never set in this process before it.
    void withoutFolderSetNothingIsWritten();
    void dialogAsksForTheName();
    void writesExactlyTheText_data();
    void writesExactlyTheText();
    void replacesAnExistingPostOnlyWhenConfirmed_data();
    void replacesAnExistingPostOnlyWhenConfirmed();
    void refusesBadNames_data();
    void refusesBadNames();
    void reportsFolderAndFileSystemFailures_data();
    void reportsFolderAndFileSystemFailures();
    void cancelWritesNothing();
    void writesTheTextAsItIsWhenWriting();
};

void TestSavePost::withoutFolderSetNothingIsWritten()
{
    Window window(false);
    // Checks the premise of the test: nullopt means the key was never set, which is not the same
    // as an empty path.
    QCOMPARE(SettingsStore::instance().value(pathKey), std::nullopt);
    window.holder.setText(QStringLiteral("text"));
    // The name is asked for even without a folder; the missing folder is reported only after the
    // name is confirmed.
    window.save(QStringLiteral("a"));
    QVERIFY(!window.openDialog(QStringLiteral("save_dialog")));
    window.expectToast(QStringLiteral("尚未设置博客文档地址，请先在应用设置中填写"));
    QVERIFY(QDir(window.blog.path()).isEmpty());
}

void TestSavePost::dialogAsksForTheName()
{
    Window window;
    window.tapSave();
    AlertDialog *dialog = window.openDialog(QStringLiteral("save_dialog"));
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialog_title"))->text(),
             QStringLiteral("请输入文件名称"));
    QStringList actions;
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        actions << button->text();
    // The lists are compared in order, so swapped buttons or a third one fail as well.
    QCOMPARE(actions, QStringList({"取消", "确定"}));
    QLineEdit *name = dialog->findChild<LineField *>()->lineEdit();
    QCOMPARE(name->text(), QString());
    QCOMPARE(name->placeholderText(), QString());
    // Escape has to work like 取消: the dialog goes away and no toast follows.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!window.openDialog(QStringLiteral("save_dialog")));
    QVERIFY(!window.toast->isVisible());
}

void TestSavePost::writesExactlyTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain name gets .md") << "# Title"
                                         << "hello"
                                         << "hello.md";
    QTest::newRow("name with .md gets no second one") << "# Title"
                                                      << "hello.md"
                                                      << "hello.md";
    // The suffix is matched without regard to case and the name is kept as typed; a case-sensitive
    // check would give "Notes.MD.md".
    QTest::newRow(".md in any case counts") << "x"
                                            << "Notes.MD"
                                            << "Notes.MD";
    // Holds both \n and \r\n, so a save that converts line endings changes the bytes and fails.
    QTest::newRow("Chinese name and text, line breaks kept") << "第一行\n\n第二行\r\n"
                                                             << "我的 文章"
                                                             << "我的 文章.md";
    // Empty text is no reason to skip the save: a file of zero bytes is expected, and the success
    // toast with it.
    QTest::newRow("empty text makes an empty post") << ""
                                                    << "empty"
                                                    << "empty.md";
}

void TestSavePost::writesExactlyTheText()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    Window window;
    window.holder.setText(text);
    window.save(name);
    // The dialog closes first, whatever follows.
    QVERIFY(!window.openDialog(QStringLiteral("save_dialog")));
    window.expectToast(QStringLiteral("保存成功！"));
    // Compares bytes, so a byte order mark or an added final newline would fail: "# Title" must
    // give exactly 7 bytes.
    QCOMPARE(contentOf(window.post(fileName)), text.toUtf8());
    // The post must be the only file listed, so a temporary file left under a visible name fails
    // too.
    QCOMPARE(QDir(window.blog.path()).entryList(QDir::Files), QStringList({fileName}));
}

void TestSavePost::replacesAnExistingPostOnlyWhenConfirmed_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("toast");
    QTest::newRow("覆盖 replaces it with the text, once")
        << "覆盖" << QByteArray("# Title") << "保存成功！";
    // An empty toast column means that no toast may show.
    QTest::newRow("取消 keeps it") << "取消" << QByteArray("old post") << "";
}

void TestSavePost::replacesAnExistingPostOnlyWhenConfirmed()
{
    QFETCH(QString, answer);
    QFETCH(QByteArray, content);
    QFETCH(QString, toast);
    Window window;
    // The old post lies under "hello.md" while the name typed is "hello", so the check for an
    // existing file has to use the name with its suffix added.
    QFile existing(window.post(QStringLiteral("hello.md")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("old post");
    existing.close();

    window.holder.setText(QStringLiteral("# Title"));
    window.save(QStringLiteral("hello"));
    AlertDialog *ask = nullptr;
    // Each retry assigns ask again and tests it, until the question has opened on a later turn.
    QTRY_VERIFY((ask = window.openDialog(QStringLiteral("overwrite_dialog"))));
    QCOMPARE(ask->findChild<QLabel *>(QStringLiteral("dialog_title"))->text(),
             QStringLiteral("文件已存在，是否覆盖？"));
    Window::press(ask, answer);
    if (!toast.isEmpty())
        window.expectToast(toast);
    QTRY_COMPARE(contentOf(window.post(QStringLiteral("hello.md"))), content);
    QVERIFY(toast.isEmpty() ? !window.toast->isVisible() : true);
}

void TestSavePost::refusesBadNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toast");
    QTest::newRow("empty") << ""
                           << "文件名不能为空";
    // Three spaces get the message for an empty name, so a name of nothing but blanks counts as
    // empty.
    QTest::newRow("blank") << "   "
                           << "文件名不能为空";
    QTest::newRow("forward slash") << "posts/a"
                                   << "文件名不能包含路径分隔符";
    // Linux would accept a backslash in a file name; it is refused here all the same, as a
    // separator.
    QTest::newRow("backslash") << "posts\\a"
                               << "文件名不能包含路径分隔符";
    QTest::newRow("parent folder") << "../a"
                                   << "文件名不能包含路径分隔符";
}

void TestSavePost::refusesBadNames()
{
    QFETCH(QString, name);
    QFETCH(QString, toast);
    Window window;
    window.holder.setText(QStringLiteral("text"));
    window.save(name);
    window.expectToast(toast);
    // QDir::isEmpty() leaves out hidden entries unless asked. An empty name with the suffix added
    // would be ".md", a hidden file that only this filter shows.
    QVERIFY(
        QDir(window.blog.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestSavePost::reportsFolderAndFileSystemFailures_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toastStart");
    // "<blog>" stands for the temporary folder, whose path is not known until the test has built
    // its Window.
    QTest::newRow("folder does not exist") << "<blog>/missing"
                                           << "a"
                                           << "博客文件夹不存在";
    QTest::newRow("folder is a file") << "<blog>/file.txt"
                                      << "a"
                                      << "博客文档地址不是文件夹";
    // Read-only for everyone, root included.
    QTest::newRow("no permission to write") << "/proc/self"
                                            << "a"
                                            << "保存失败：";
    // Linux file systems commonly allow 255 bytes in a name, so 300 letters pass the checks on the
    // folder and fail only when the file is created.
    QTest::newRow("name the file system refuses")
        << "<blog>" << QString(300, 'n') << "保存失败：文件名过长";
}

void TestSavePost::reportsFolderAndFileSystemFailures()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, toastStart);
    Window window;
    // Made for every row, though only one points at it, so the listing taken before the save has
    // an entry that must survive.
    QFile file(window.post(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QStringList before =
        QDir(window.blog.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    folder.replace(QStringLiteral("<blog>"), window.blog.path());
    // Replaces the path that the Window constructor stored, and so has to come after it and before
    // the save.
    SettingsStore::instance().setValue(pathKey, folder);
    window.holder.setText(QStringLiteral("text"));
    window.save(name);
    QTRY_VERIFY(window.toast->isVisible());
    // Only the start is compared, since the rest of the message can carry the reason given by the
    // system.
    QVERIFY2(window.toast->text().startsWith(toastStart), qPrintable(window.toast->text()));
    QCOMPARE(QDir(window.blog.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestSavePost::cancelWritesNothing()
{
    Window window;
    window.holder.setText(QStringLiteral("text"));
    window.save(QStringLiteral("typed"), QStringLiteral("取消"));
    QVERIFY(!window.openDialog(QStringLiteral("save_dialog")));
    // The absence of a toast cannot be polled for, so the event loop gets its turns first; a save
    // that went on regardless would show itself in them.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QVERIFY(!window.toast->isVisible());
    QVERIFY(QDir(window.blog.path()).isEmpty());
}

// The text is taken when the file is written, not when the name is confirmed. The second setText
// has to come before the event loop runs again, or the save could already be done with "before".
void TestSavePost::writesTheTextAsItIsWhenWriting()
{
    Window window;
    window.holder.setText(QStringLiteral("before"));
    window.save(QStringLiteral("late"));
    // Edited while the save still waits for the settings store.
    window.holder.setText(QStringLiteral("after the edit"));
    window.expectToast(QStringLiteral("保存成功！"));
    QCOMPARE(contentOf(window.post(QStringLiteral("late.md"))), QByteArray("after the edit"));
}

QTEST_MAIN(TestSavePost)
#include "tst_save_post.moc"
