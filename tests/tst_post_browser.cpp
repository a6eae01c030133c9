#include "file_system_fixtures.h"
#include "posts/post_browser.h"
#include "preview/preview_pane.h"
#include "test_fixtures.h"
#include "ui/app_bar.h"

#include <QDir>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

namespace {

const QString pathKey = QStringLiteral("kest_path");

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QStringList listed(const PostBrowser &view)
{
    QStringList names;
    for (int row = 0; row < view.list()->count(); ++row)
        names << view.list()->item(row)->text();
    return names;
}

// A blog folder with the posts of `names`, each holding "# <name>", and the browser opened on it.
struct Browser {
    QTemporaryDir blog;
    std::unique_ptr<PostBrowser> view;

    explicit Browser(const QStringList &names, const QString &folderSuffix = QString())
    {
        for (const QString &name : names)
            writeFile(blog.filePath(name), "# " + name.toUtf8());
        SettingsStore::instance().setValue(pathKey, blog.path() + folderSuffix);
    }
    void open()
    {
        view = std::make_unique<PostBrowser>();
        view->resize(900, 600);
        view->show();
    }
    void openAndWaitForList()
    {
        open();
        QSignalSpy shown(view.get(), &PostBrowser::listShown);
        QVERIFY(shown.wait(5000));
    }
    void tap(int row)
    {
        QListWidget *list = view->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
};

} // namespace

class TestPostBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useTemporarySettings(); }
    // Runs first: the folder is never set in this process before it.
    void withoutFolderTheListStaysEmpty();
    void looksAsDesigned();
    void listsGreatestNameFirst_data();
    void listsGreatestNameFirst();
    void listsRegularFilesOnly();
    void folderThatCannotBeListedLeavesTheListEmpty_data();
    void folderThatCannotBeListedLeavesTheListEmpty();
    void tappedPostIsRendered_data();
    void tappedPostIsRendered();
    void unreadablePostIsNamedInThePreview_data();
    void unreadablePostIsNamedInThePreview();
    void listFollowsTheFolder();
    void postWithAMalformedNameIsListedAndShown();
    void postsThatCannotBeShownNeverBlock_data();
    void postsThatCannotBeShownNeverBlock();
};

void TestPostBrowser::withoutFolderTheListStaysEmpty()
{
    PostBrowser view;
    view.show();
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(view.list()->count(), 0);
    QCOMPARE(view.content(), QString());
}

void TestPostBrowser::looksAsDesigned()
{
    Browser browser({QStringLiteral("a.md")});
    browser.openAndWaitForList();
    QCOMPARE(browser.view->findChild<AppBar *>()->title(), QStringLiteral("我的博客"));
    QCOMPARE(browser.view->list()->width(), 200);
    QCOMPARE(browser.view->preview()->look(), PreviewLook::light);
}

void TestPostBrowser::listsGreatestNameFirst_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("digits below upper case below lower case")
        << QStringList{"2021-05-01-a.md", "2022-01-09-b.md", "Zeta.md", "about.md"}
        << QStringList{"about.md", "Zeta.md", "2022-01-09-b.md", "2021-05-01-a.md"};
    QTest::newRow("Chinese after Latin, every extension")
        << QStringList{"中文.md", "notes.txt", "b.md"}
        << QStringList{"中文.md", "notes.txt", "b.md"};
    QTest::newRow("hidden files are files")
        << QStringList{".draft", "a.md"} << QStringList{"a.md", ".draft"};
    QTest::newRow("empty folder") << QStringList{} << QStringList{};
}

void TestPostBrowser::listsGreatestNameFirst()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    Browser browser(files);
    browser.openAndWaitForList();
    QCOMPARE(listed(*browser.view), expected);
    QCOMPARE(browser.view->fileNames(), expected);
}

void TestPostBrowser::listsRegularFilesOnly()
{
    Browser browser({QStringLiteral("post.md")});
    QDir blog(browser.blog.path());
    QVERIFY(blog.mkdir(QStringLiteral("drafts")));
    writeFile(blog.filePath(QStringLiteral("drafts/inner.md")), "inside");
    QVERIFY(QFile::link(blog.filePath(QStringLiteral("post.md")),
                        blog.filePath(QStringLiteral("link-to-post.md"))));
    QVERIFY(QFile::link(blog.filePath(QStringLiteral("drafts")),
                        blog.filePath(QStringLiteral("link-to-drafts"))));
    QVERIFY(QFile::link(blog.filePath(QStringLiteral("gone.md")),
                        blog.filePath(QStringLiteral("broken-link.md"))));
    browser.openAndWaitForList();
    QCOMPARE(listed(*browser.view), QStringList({"post.md", "link-to-post.md"}));
}

void TestPostBrowser::folderThatCannotBeListedLeavesTheListEmpty_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("missing folder") << "<blog>/missing";
    QTest::newRow("a file, not a folder") << "<blog>/a.md";
}

void TestPostBrowser::folderThatCannotBeListedLeavesTheListEmpty()
{
    QFETCH(QString, folder);
    Browser browser({QStringLiteral("a.md")});
    SettingsStore::instance().setValue(pathKey, folder.replace("<blog>", browser.blog.path()));
    StderrCapture errors;
    browser.open();
    QTRY_VERIFY(errors.text().contains(QStringLiteral("cannot list")));
    QCOMPARE(browser.view->list()->count(), 0);
}

void TestPostBrowser::tappedPostIsRendered_data()
{
    QTest::addColumn<QString>("folderSuffix");
    QTest::newRow("folder as typed") << QString();
    QTest::newRow("folder with a trailing slash") << QStringLiteral("/");
}

void TestPostBrowser::tappedPostIsRendered()
{
    QFETCH(QString, folderSuffix);
    Browser browser({QStringLiteral("hello.md"), QStringLiteral("world.md")}, folderSuffix);
    browser.openAndWaitForList();
    QSignalSpy shown(browser.view.get(), &PostBrowser::postShown);
    browser.tap(1); // hello.md, below world.md
    QVERIFY(shown.wait(5000));
    QCOMPARE(browser.view->content(), QStringLiteral("# hello.md"));
    QCOMPARE(browser.view->preview()->data(), QStringLiteral("# hello.md"));
}

void TestPostBrowser::unreadablePostIsNamedInThePreview_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file is removed after listing
    QTest::addColumn<QString>("why");
    QTest::newRow("legacy Chinese code page") << QByteArray("\xce\xd2\xb5\xc4\xb2\xa9\xbf\xcd")
                                              << QStringLiteral("不是有效的 UTF-8 文本");
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\xff\xd8", 12)
                            << QStringLiteral("不是有效的 UTF-8 文本");
    QTest::newRow("removed after listing") << QByteArray() << QStringLiteral("文件不存在");
}

// The preview never shows one post's text beside another post's row.
void TestPostBrowser::unreadablePostIsNamedInThePreview()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    Browser browser({QStringLiteral("good.md"), QStringLiteral("bad.md")});
    browser.openAndWaitForList();
    QSignalSpy shown(browser.view.get(), &PostBrowser::postShown);
    browser.tap(0); // good.md
    QVERIFY(shown.wait(5000));
    QVERIFY(browser.view->editAction()->isEnabled());
    if (content.isEmpty())
        QVERIFY(QFile::remove(browser.blog.filePath(QStringLiteral("bad.md"))));
    else
        writeFile(browser.blog.filePath(QStringLiteral("bad.md")), content);
    browser.tap(1); // bad.md
    const QString notice = QStringLiteral("> 无法读取「bad.md」：") + why;
    QTRY_COMPARE(browser.view->content(), notice);
    QCOMPARE(browser.view->preview()->data(), notice);
    QVERIFY(!browser.view->editAction()->isEnabled());
}

// Posts removed, renamed or added while the browser is open show in its list at once; the shown
// post stays selected while it is there.
void TestPostBrowser::listFollowsTheFolder()
{
    Browser browser({QStringLiteral("a.md"), QStringLiteral("b.md"), QStringLiteral("c.md")});
    const auto file = [&browser](const char *name) { return browser.blog.filePath(name); };
    const auto selected = [&browser] {
        const QList<QListWidgetItem *> items = browser.view->list()->selectedItems();
        return items.size() == 1 ? items.first()->text() : QString();
    };
    browser.openAndWaitForList();
    QSignalSpy shown(browser.view.get(), &PostBrowser::postShown);
    browser.tap(1); // b.md
    QVERIFY(shown.wait(5000));

    QVERIFY(QFile::remove(file("c.md")));
    QTRY_COMPARE(listed(*browser.view), QStringList({"b.md", "a.md"}));
    QCOMPARE(selected(), QStringLiteral("b.md"));
    QVERIFY(QFile::rename(file("a.md"), file("z.md")));
    QTRY_COMPARE(listed(*browser.view), QStringList({"z.md", "b.md"}));
    QCOMPARE(selected(), QStringLiteral("b.md"));
    writeFile(file("new.md"), "# new");
    QTRY_COMPARE(listed(*browser.view), QStringList({"z.md", "new.md", "b.md"}));
    QCOMPARE(selected(), QStringLiteral("b.md"));
    QCOMPARE(browser.view->content(), QStringLiteral("# b.md"));
    QVERIFY(browser.view->editAction()->isEnabled());

    QVERIFY(QFile::remove(file("b.md")));
    QTRY_COMPARE(listed(*browser.view), QStringList({"z.md", "new.md"}));
    QCOMPARE(selected(), QString());
    // Read again to tell why it is gone.
    QTRY_COMPARE(browser.view->content(), QStringLiteral("> 无法读取「b.md」：文件不存在"));
    QVERIFY(!browser.view->editAction()->isEnabled());
}

void TestPostBrowser::postWithAMalformedNameIsListedAndShown()
{
    Browser browser({QStringLiteral("a.md")});
    // "我.md" named in a legacy Chinese code page: not valid UTF-8.
    RawNamedFiles legacy(browser.blog.path());
    QVERIFY(legacy.add("\xce\xd2.md", "# legacy name"));
    browser.openAndWaitForList();
    const QString replaced(2, QChar::ReplacementCharacter);
    QCOMPARE(listed(*browser.view), QStringList({replaced + ".md", "a.md"}));

    QSignalSpy shown(browser.view.get(), &PostBrowser::postShown);
    browser.tap(0);
    QVERIFY(shown.wait(5000));
    QCOMPARE(browser.view->preview()->data(), QStringLiteral("# legacy name"));
}

void TestPostBrowser::postsThatCannotBeShownNeverBlock_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a 200 MB post names its size") << "large"
                                                  << "> 无法读取「post.md」：文章过大（200 MB）";
    QTest::newRow("a pipe is never read") << "fifo"
                                          << "> 无法读取「post.md」：不是普通文件";
}

// A post is outside input: a huge file is not read whole, a pipe is not waited on.
void TestPostBrowser::postsThatCannotBeShownNeverBlock()
{
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    Browser browser({QStringLiteral("before.md")});
    const QString path = browser.blog.filePath(QStringLiteral("post.md"));
    if (kind == QStringLiteral("large")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(200) << 20)); // sparse: no 200 MB written
    } else {
        writeFile(path, "listed as a file first");
    }
    browser.openAndWaitForList();
    QCOMPARE(listed(*browser.view), QStringList({"post.md", "before.md"}));
    QSignalSpy shownPost(browser.view.get(), &PostBrowser::postShown);
    browser.tap(1);
    QVERIFY(shownPost.wait(5000));
    if (kind == QStringLiteral("fifo")) {
        QFile::remove(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    browser.tap(0);
    QTRY_COMPARE(browser.view->content(), shown);
}

QTEST_MAIN(TestPostBrowser)
#include "tst_post_browser.moc"
