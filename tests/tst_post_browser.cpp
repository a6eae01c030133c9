/*
 * Tests a blog folder browser against real files in a temporary folder: listing, preview, index,
 * search, ordering, column width and deletion. The Browser fixture writes the posts and stores the
 * folder path in the settings; the window is built only by a later open call, so a test can still
 * change files, times or settings in between. Listing and indexing finish after the window is
 * shown, so tests wait for its signals or poll with QTRY checks. The settings are shared by the
 * whole process, and a value stored by one test is still there for the next.
 */
#include "file_system_fixtures.h"
#include "posts/post_browser.h"
#include "posts/post_row_delegate.h"
#include "preview/preview_pane.h"
#include "test_fixtures.h"
#include "ui/alert_dialog.h"
#include "ui/app_bar.h"
#include "ui/toast.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSaveFile>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <sys/stat.h>

namespace {

// The setting PostBrowser takes its folder from. Tests write it before they build the window.
const QString pathKey = QStringLiteral("kest_path");

// A failed QVERIFY returns from this helper only, not from the test that called it, though the
// test is still recorded as failed. The macro also needs a function that returns void. The file is
// flushed and closed when it goes out of scope, so the content is on disk once this returns.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Takes in rows that a search has hidden; shownRows() leaves those out.
QStringList listed(const PostBrowser &view)
{
    QStringList names;
    for (int row = 0; row < view.list()->count(); ++row)
        names << view.list()->item(row)->text();
    return names;
}

// The rows a search leaves shown, each as "name: second line".
QStringList shownRows(const PostBrowser &view)
{
    QStringList rows;
    for (int row = 0; row < view.list()->count(); ++row) {
        if (!view.list()->isRowHidden(row))
            rows << view.list()->item(row)->text() + QStringLiteral(": ") +
                        view.list()->item(row)->data(PostRowDelegate::lineRole).toString();
    }
    return rows;
}

void setModified(const QString &path, const QDateTime &time)
{
    // ReadWrite keeps the content, where WriteOnly alone would cut the file to nothing. The file
    // has to be open for setFileTime() to work.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Posts given as name and content.
using Posts = QList<QPair<QString, QByteArray>>;

// A blog folder with the posts of `names`, each holding "# <name>", and the browser opened on it.
struct Browser {
    // Declared before the view so that it is destroyed after it: the window is gone before its
    // folder is removed from disk.
    QTemporaryDir blog;
    std::unique_ptr<PostBrowser> view;

    explicit Browser(const QStringList &names, const QString &folderSuffix = QString())
    {
        for (const QString &name : names)
            writeFile(blog.filePath(name), "# " + name.toUtf8());
        // The suffix lets a test store another spelling of the same folder, such as one with a
        // trailing slash.
        SettingsStore::instance().setValue(pathKey, blog.path() + folderSuffix);
    }
    void open()
    {
        view = std::make_unique<PostBrowser>();
        view->resize(900, 600);
        view->show();
    }
    explicit Browser(const Posts &posts)
    {
        for (const auto &[name, content] : posts)
            writeFile(blog.filePath(name), content);
        SettingsStore::instance().setValue(pathKey, blog.path());
    }
    void openAndWaitForList()
    {
        // The spy can be attached only after open(), since the view does not exist before. This
        // works as long as listShown comes from a later turn of the event loop; if it were emitted
        // inside open(), the wait would run its full five seconds and fail.
        open();
        QSignalSpy shown(view.get(), &PostBrowser::listShown);
        QVERIFY(shown.wait(5000));
    }
    void openAndWaitForIndex()
    {
        // Waits for the index instead of the list, for tests that read titles, dates, tags or
        // text. As with the list, the signal has to come after open() has returned.
        open();
        QSignalSpy indexed(view.get(), &PostBrowser::indexed);
        QVERIFY(indexed.wait(5000));
    }
    void tap(int row)
    {
        // visualItemRect() gives viewport coordinates, so the click goes to the viewport and not
        // to the list widget itself. The row counts from 0 in the order listed.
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
    void rowsSayWhatThePostIs_data();
    void rowsSayWhatThePostIs();
    void indexSkipsWhatItCannotRead();
    void indexFollowsRewrittenPosts();
    void searchNarrowsTheRows_data();
    void searchNarrowsTheRows();
    void searchKeyGoesToTheSearchField();
    void ordersAreChosenAndRemembered_data();
    void ordersAreChosenAndRemembered();
    void columnWidthIsRemembered();
    void deleteMovesThePostToTheTrash();
    void deleteWithoutATrashKeepsThePost();
};

void TestPostBrowser::withoutFolderTheListStaysEmpty()
{
    PostBrowser view;
    view.show();
    // Gives work queued by the constructor or by show() a turn to run, so that an empty list means
    // nothing was added and not that nothing has happened yet.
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
    // The width while no other is stored. The test that drags the column edge stores one, and it
    // is declared further down, so it runs after this.
    QCOMPARE(browser.view->list()->width(), 200);
    QCOMPARE(browser.view->preview()->look(), PreviewLook::light);
}

void TestPostBrowser::listsGreatestNameFirst_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");
    // Names compare by character code, highest first: lower case letters (from 0x61) lie above
    // upper case (from 0x41), and those above digits (from 0x30). Hence "about" before "Zeta"
    // before "2022", and 2022 before 2021.
    QTest::newRow("digits below upper case below lower case")
        << QStringList{"2021-05-01-a.md", "2022-01-09-b.md", "Zeta.md", "about.md"}
        << QStringList{"about.md", "Zeta.md", "2022-01-09-b.md", "2021-05-01-a.md"};
    QTest::newRow("Chinese after Latin, every extension")
        << QStringList{"中文.md", "notes.txt", "b.md"}
        << QStringList{"中文.md", "notes.txt", "b.md"};
    // The dot (0x2E) lies below letters and digits, which puts ".draft" last.
    QTest::newRow("hidden files are files")
        << QStringList{".draft", "a.md"} << QStringList{"a.md", ".draft"};
    // Even with nothing to list the browser has to emit listShown, or the wait would time out.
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

// Links are judged by what they point to: the link to a post is listed under its own name, while
// the link to a folder and the link to nothing are left out. The folder itself is left out as
// well, and so is the post inside it, as subfolders are not searched.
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
    // gone.md is not created, so this link has no target from the start.
    QVERIFY(QFile::link(blog.filePath(QStringLiteral("gone.md")),
                        blog.filePath(QStringLiteral("broken-link.md"))));
    browser.openAndWaitForList();
    QCOMPARE(listed(*browser.view), QStringList({"post.md", "link-to-post.md"}));
}

void TestPostBrowser::folderThatCannotBeListedLeavesTheListEmpty_data()
{
    QTest::addColumn<QString>("folder");
    // Data rows are built before the temporary folder exists, so "<blog>" stands for its path and
    // the test fills it in.
    QTest::newRow("missing folder") << "<blog>/missing";
    QTest::newRow("a file, not a folder") << "<blog>/a.md";
}

void TestPostBrowser::folderThatCannotBeListedLeavesTheListEmpty()
{
    QFETCH(QString, folder);
    Browser browser({QStringLiteral("a.md")});
    // Overwrites the path the fixture has just stored, so it must come after the fixture and
    // before open().
    SettingsStore::instance().setValue(pathKey, folder.replace("<blog>", browser.blog.path()));
    StderrCapture errors;
    // Opened without waiting for listShown: the message on standard error is the sign that listing
    // was tried. The capture starts before the window is built so that it cannot miss the message,
    // and the empty list is checked only afterwards.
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
    // The length is given because the data holds zero bytes. Built from the bare literal, the
    // array would end at the first of them, after 8 of the 12 bytes.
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
    // A good post is shown first, so that there is text in the preview and an enabled edit action
    // for the failure to replace. Without it the last checks could pass on a window that had done
    // nothing.
    browser.tap(0); // good.md
    QVERIFY(shown.wait(5000));
    QVERIFY(browser.view->editAction()->isEnabled());
    // The post is spoiled after listing and tapped with no wait in between, so its row from the
    // earlier listing is still there to be tapped.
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
        // No selection and a selection of several rows both give an empty string, so a comparison
        // with a name holds only when that one post is selected.
        return items.size() == 1 ? items.first()->text() : QString();
    };
    browser.openAndWaitForList();
    QSignalSpy shown(browser.view.get(), &PostBrowser::postShown);
    // b.md is row 1 of c, b, a. The steps below move it to row 0 when c.md goes, back to row 1
    // when z.md comes in above it, and to row 2 after new.md. The selection therefore has to
    // follow the post and not the row number.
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

    // Now the shown post itself goes. No neighbour may take over the selection, and the old text
    // must give way to a notice with editing disabled.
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
    // Each of the two invalid bytes is shown as one replacement character. That character (U+FFFD)
    // sorts above "a", so the post is row 0. Its shown name cannot be turned back into the bytes
    // on disk, so rendering the content proves that the post is found by more than its row text.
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
        // Only regular files are listed, so a pipe present from the start would have no row to
        // tap. The name is listed as a file here and becomes a pipe further down.
        writeFile(path, "listed as a file first");
    }
    browser.openAndWaitForList();
    QCOMPARE(listed(*browser.view), QStringList({"post.md", "before.md"}));
    QSignalSpy shownPost(browser.view.get(), &PostBrowser::postShown);
    // Shows before.md first, so that the notice has to replace the text of another post.
    browser.tap(1);
    QVERIFY(shownPost.wait(5000));
    // mkfifo() fails on a name that exists, hence the removal first. Opening a pipe for reading
    // blocks until somebody opens it for writing, and nobody does here, so a browser that simply
    // opened the post would hang.
    if (kind == QStringLiteral("fifo")) {
        QFile::remove(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    browser.tap(0);
    QTRY_COMPARE(browser.view->content(), shown);
}

void TestPostBrowser::rowsSayWhatThePostIs_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("line");
    // The quotes keep the colon within the title from being read as YAML syntax. The line joins
    // title, date and tags with " · ", and of the date only the day is shown.
    QTest::newRow("YAML front matter")
        << QByteArray("---\ntitle: \"Parsers: a tour\"\ndate: 2024-05-01 10:00:00\n"
                      "tags: [rust, 解析]\n---\n# Heading\n")
        << QStringLiteral("Parsers: a tour · 2024-05-01 · rust, 解析");
    // With no tags given, the categories fill the third place of the line.
    QTest::newRow("TOML front matter, categories for tags")
        << QByteArray("+++\ntitle = 'TOML'\ndate = 2023-01-09T08:00:00Z\n"
                      "categories = ['a', 'b']\n+++\n")
        << QStringLiteral("TOML · 2023-01-09 · a, b");
    // The # line inside the fence is passed over, and the closing ## is dropped from the heading.
    // With no date in the post, the file's modification time, set by the test, gives the day.
    QTest::newRow("no front matter: first heading, the file's date")
        << QByteArray("Intro\n\n```\n# not a heading\n```\n## The title ##\n")
        << QStringLiteral("The title · 2025-03-02");
    // The open bracket makes the YAML invalid, so no title or date comes from it. The block is
    // still passed over as front matter: the title is the heading after it.
    QTest::newRow("unparsable front matter: the heading after it")
        << QByteArray("---\ntitle: [open\n---\n# After\n") << QStringLiteral("After · 2025-03-02");
    QTest::newRow("nothing but text") << QByteArray("just text") << QStringLiteral("2025-03-02");
}

void TestPostBrowser::rowsSayWhatThePostIs()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, line);
    Browser browser(Posts{{QStringLiteral("post.md"), content}});
    // Set after the fixture has written the post, as writing resets the time, and before opening,
    // so that the first index sees it.
    setModified(browser.blog.filePath(QStringLiteral("post.md")),
                QDateTime(QDate(2025, 3, 2), QTime(12, 0)));
    browser.openAndWaitForIndex();
    const QListWidgetItem *item = browser.view->list()->item(0);
    QCOMPARE(item->text(), QStringLiteral("post.md"));
    QCOMPARE(item->data(PostRowDelegate::lineRole).toString(), line);
    QCOMPARE(item->toolTip(), line);
}

// A post that cannot be read is named on standard error and left out; one past the size limit is
// known by its name and date.
void TestPostBrowser::indexSkipsWhatItCannotRead()
{
    Browser browser(Posts{{QStringLiteral("good.md"), "# Good"},
                          {QStringLiteral("legacy.md"), "\xce\xd2\xb5\xc4"}});
    const QString large = browser.blog.filePath(QStringLiteral("large.md"));
    {
        QFile file(large);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(20) << 20)); // sparse
    }
    setModified(large, QDateTime(QDate(2025, 3, 2), QTime(12, 0)));
    StderrCapture errors;
    browser.openAndWaitForIndex();
    // Greatest name first: "legacy", "large", "good". The unreadable post keeps its row with an
    // empty line, the oversized one has only its file's date, and good.md was written just now, so
    // it shows today.
    QCOMPARE(shownRows(*browser.view),
             QStringList({"legacy.md: ", "large.md: 2025-03-02",
                          "good.md: Good · " + QDate::currentDate().toString(Qt::ISODate)}));
    // One line in all: the unreadable post is reported once, and the oversized one not at all.
    QCOMPARE(errors.text().count(u'\n'), 1);
    QVERIFY(
        errors.text().contains(QStringLiteral("cannot index legacy.md: 不是有效的 UTF-8 文本")));
}

void TestPostBrowser::indexFollowsRewrittenPosts()
{
    Browser browser(Posts{{QStringLiteral("a.md"), "# Old title"}});
    browser.openAndWaitForIndex();
    // QSaveFile writes to a temporary file and renames it over a.md on commit(), as many editors
    // do. The browser therefore has to notice a file that was replaced, not just one that was
    // written in place.
    QSaveFile rewrite(browser.blog.filePath(QStringLiteral("a.md")));
    QVERIFY(rewrite.open(QIODevice::WriteOnly));
    rewrite.write("---\ntitle: New title\ndate: 2020-02-02\n---\n");
    QVERIFY(rewrite.commit());
    QTRY_COMPARE(shownRows(*browser.view), QStringList({"a.md: New title · 2020-02-02"}));
}

void TestPostBrowser::searchNarrowsTheRows_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("nothing typed: every row")
        << QString()
        << QStringList{"rust.md: Parsers · 2024-05-01 · Rust, 编译器",
                       "notes.md: Notes · 2024-01-01", "cake.md: Cake · 2023-06-06 · food"};
    // "Notes" is the title of this post too, but the row keeps its usual line: a match in the name
    // comes before one in the title. Matches elsewhere replace the line with the place they were
    // found in, as the rows below show.
    QTest::newRow("name") << QStringLiteral("NOTES") << QStringList{"notes.md: Notes · 2024-01-01"};
    QTest::newRow("title, any case")
        << QStringLiteral("parsers") << QStringList{"rust.md: 标题：Parsers"};
    QTest::newRow("tag") << QStringLiteral("food") << QStringList{"cake.md: 标签：food"};
    QTest::newRow("Chinese tag") << QStringLiteral("编译")
                                 << QStringList{"rust.md: 标签：Rust, 编译器"};
    // The excerpt is cut on both sides of the match, each cut marked with "…": "First the" is lost
    // in front and "the batter is smooth." behind. The short Chinese sentence in the next row fits
    // whole and has no marks.
    QTest::newRow("whole text, with an excerpt")
        << QStringLiteral("SUGAR")
        << QStringList{
               "cake.md: 正文：…flour, then sugar and butter, stirred for a long time until…"};
    QTest::newRow("Chinese in the text")
        << QStringLiteral("语法树") << QStringList{"rust.md: 正文：这是一个关于语法树的句子。"};
    QTest::newRow("nowhere") << QStringLiteral("zebra") << QStringList{};
}

void TestPostBrowser::searchNarrowsTheRows()
{
    QFETCH(QString, query);
    QFETCH(QStringList, rows);
    Browser browser(
        Posts{{QStringLiteral("rust.md"), "---\ntitle: Parsers\ndate: 2024-05-01\ntags: [Rust, "
                                          "编译器]\n---\n这是一个关于语法树的句子。"},
              {QStringLiteral("notes.md"), "---\ndate: 2024-01-01\n---\n# Notes\n"},
              {QStringLiteral("cake.md"),
               "---\ntitle: Cake\ndate: 2023-06-06\ntags: food\n---\nFirst the flour, then sugar "
               "and butter, stirred for a long time until the batter is smooth."}});
    browser.openAndWaitForIndex();
    // Typed a character at a time, each query narrowing the last.
    for (qsizetype typed = 1; typed <= query.size(); ++typed)
        browser.view->searchField()->setText(query.first(typed));
    QCOMPARE(shownRows(*browser.view), rows);
    browser.view->searchField()->clear();
    // Clearing the field must bring back the rows that the narrowing steps had hidden.
    QCOMPARE(shownRows(*browser.view).size(), 3);
}

void TestPostBrowser::searchKeyGoesToTheSearchField()
{
    Browser browser({QStringLiteral("a.md")});
    browser.openAndWaitForList();
    QCOMPARE(browser.view->searchField()->placeholderText(), QStringLiteral("搜索文章"));
    // hasFocus() is true only in an active window, so the activation has to be complete before the
    // key is sent. The list holds the keyboard first, which shows that Ctrl+F works from there.
    browser.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(browser.view.get()));
    browser.view->list()->setFocus();
    QTest::keyClick(browser.view->list(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(browser.view->searchField()->hasFocus());
}

void TestPostBrowser::ordersAreChosenAndRemembered_data()
{
    // One number serves as the chooser's index and as the index into the stored names below: 0 is
    // "name", 1 "date", 2 "modified". Changing the order of the chooser means changing both.
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("chooserText");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("by name, greatest first")
        << 0 << QStringLiteral("按名称") << QStringList{"c.md", "b.md", "a.md"};
    QTest::newRow("by date, newest first")
        << 1 << QStringLiteral("按日期") << QStringList{"a.md", "c.md", "b.md"};
    QTest::newRow("by modification, newest first")
        << 2 << QStringLiteral("按修改时间") << QStringList{"b.md", "a.md", "c.md"};
}

void TestPostBrowser::ordersAreChosenAndRemembered()
{
    QFETCH(int, order);
    QFETCH(QString, chooserText);
    QFETCH(QStringList, names);
    // Dates: a newest, then c (by its file), then b; files: b newest, then a, then c.
    Browser browser(Posts{{QStringLiteral("a.md"), "---\ndate: 2024-12-01\n---\n"},
                          {QStringLiteral("b.md"), "---\ndate: 2020-01-01\n---\n"},
                          {QStringLiteral("c.md"), "no date"}});
    setModified(browser.blog.filePath(QStringLiteral("a.md")), QDateTime(QDate(2022, 1, 1), {}));
    setModified(browser.blog.filePath(QStringLiteral("b.md")), QDateTime(QDate(2023, 1, 1), {}));
    setModified(browser.blog.filePath(QStringLiteral("c.md")), QDateTime(QDate(2021, 1, 1), {}));
    // Starting from a stored order checks that the setting is read on opening. It also makes
    // choosing 0 or 2 a real change, while 1 must leave "date" in place.
    SettingsStore::instance().setValue(QStringLiteral("kest_browser_order"),
                                       QStringLiteral("date"));
    browser.openAndWaitForIndex();
    QCOMPARE(browser.view->orderChooser()->currentText(), QStringLiteral("按日期"));
    browser.view->orderChooser()->setCurrentIndex(order);
    QCOMPARE(browser.view->orderChooser()->currentText(), chooserText);
    QCOMPARE(listed(*browser.view), names);
    const QStringList stored{"name", "date", "modified"};
    QTRY_COMPARE(SettingsStore::instance().value(QStringLiteral("kest_browser_order")),
                 stored.at(order));

    // The first window is destroyed before the second is built. open() alone would create the new
    // one while the old still lived, and the second must get its order from the settings.
    browser.view.reset();
    browser.openAndWaitForIndex();
    QCOMPARE(browser.view->orderChooser()->currentIndex(), order);
    QCOMPARE(listed(*browser.view), names);
}

void TestPostBrowser::columnWidthIsRemembered()
{
    Browser browser({QStringLiteral("a.md")});
    // Clears any width stored earlier in this process, so that the column starts at 200.
    SettingsStore::instance().setValue(QStringLiteral("kest_browser_width"), QString());
    browser.openAndWaitForList();
    QCOMPARE(browser.view->list()->width(), 200);
    // Handle 1 is the one between the first two widgets; handle 0 of a QSplitter is always hidden.
    QSplitterHandle *edge = browser.view->splitter()->handle(1);
    const QPoint grip = edge->rect().center();
    QTest::mousePress(edge, Qt::LeftButton, {}, grip);
    QTest::mouseMove(edge, grip + QPoint(80, 0));
    QTest::mouseRelease(edge, Qt::LeftButton, {}, grip + QPoint(80, 0));
    const int dragged = browser.view->list()->width();
    // Dragging 80 pixels from 200 should give about 280. The check leaves some room, and the exact
    // width reached is then what must be stored and restored.
    QVERIFY2(dragged > 270, qPrintable(QString::number(dragged)));
    QTRY_COMPARE(SettingsStore::instance().value(QStringLiteral("kest_browser_width")),
                 QString::number(dragged));

    browser.view.reset();
    browser.openAndWaitForList();
    QCOMPARE(browser.view->list()->width(), dragged);
}

void TestPostBrowser::deleteMovesThePostToTheTrash()
{
    // Declared before the browser so that the folder holding the trash outlives the window.
    QTemporaryDir home;
    // The trash is made where there is none yet.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    Browser browser({QStringLiteral("a.md"), QStringLiteral("b.md")});
    browser.openAndWaitForList();
    QVERIFY(!browser.view->deleteAction()->isEnabled());
    browser.tap(1); // a.md
    QSignalSpy deleted(browser.view.get(), &PostBrowser::postDeleted);
    browser.view->deleteAction()->trigger();
    auto *dialog = browser.view->findChild<AlertDialog *>(QStringLiteral("delete_post_dialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("确定删除「a.md」？"));
    // Becomes null when the dialog is destroyed. Waiting for that keeps the second search by the
    // same object name from finding the cancelled dialog.
    const QPointer<AlertDialog> cancelled = dialog;
    dialog->choose(0); // "取消"
    QTRY_VERIFY(cancelled.isNull());
    QVERIFY(QFile::exists(browser.blog.filePath(QStringLiteral("a.md"))));

    browser.view->deleteAction()->trigger();
    dialog = browser.view->findChild<AlertDialog *>(QStringLiteral("delete_post_dialog"));
    dialog->choose(1); // "删除"
    QVERIFY(deleted.wait(5000));
    // The signal carries the folder and the file name as two arguments, not one joined path.
    QCOMPARE(deleted.first(), (QVariantList{browser.blog.path(), QStringLiteral("a.md")}));
    QVERIFY(!QFile::exists(browser.blog.filePath(QStringLiteral("a.md"))));
    QVERIFY(QFile::exists(home.filePath(QStringLiteral("data/Trash/files/a.md"))));
    QTRY_COMPARE(listed(*browser.view), QStringList({"b.md"}));
    qunsetenv("XDG_DATA_HOME");
}

void TestPostBrowser::deleteWithoutATrashKeepsThePost()
{
    QTemporaryDir home;
    // No folder can be made beneath an ordinary file, so with the data home at file/data the trash
    // cannot be created.
    writeFile(home.filePath(QStringLiteral("file")), "not a folder");
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("file/data")).toUtf8());
    Browser browser({QStringLiteral("a.md")});
    browser.openAndWaitForList();
    // Made before the deletion, so that the failure notice has a toast to appear in.
    auto *toast = new Toast(browser.view.get());
    browser.tap(0);
    QSignalSpy deleted(browser.view.get(), &PostBrowser::postDeleted);
    browser.view->deleteAction()->trigger();
    browser.view->findChild<AlertDialog *>(QStringLiteral("delete_post_dialog"))->choose(1);
    // Waits for the failure to be reported before checking that nothing was signalled or removed;
    // checked earlier, both would hold merely because the attempt was still under way.
    QTRY_COMPARE(toast->text(), QStringLiteral("回收站不可用，「a.md」未删除"));
    QVERIFY(deleted.isEmpty());
    QVERIFY(QFile::exists(browser.blog.filePath(QStringLiteral("a.md"))));
    qunsetenv("XDG_DATA_HOME");
}

QTEST_MAIN(TestPostBrowser)
#include "tst_post_browser.moc"
