// The post browser on a folder of 10,000 posts: opening it until the list shows, and tapping a
// 1 MB post until its preview is rendered. On 2,000 posts of 10 KB with front matter: indexing
// them all (and how long the UI thread is held meanwhile) and one keystroke in the search field;
// on 20,000 posts: opening until the first rows show.
#include "base/settings_store.h"
#include "bench_support.h"
#include "posts/post_browser.h"
#include "posts/post_row_delegate.h"
#include "realistic_post.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// A long post as people write them: a few paragraphs, a list and a code block per section.
QByteArray postOfOneMegabyte()
{
    const QByteArray paragraph = "A paragraph with *emphasis*, **strong** text, `inline code` and "
                                 "a [link](http://127.0.0.1:9/page). It goes on for a while, as "
                                 "paragraphs in a blog post do, with 中文字符 here and there.\n\n";
    QByteArray section = "## Section\n\n" + paragraph.repeated(6) + "- one\n- two\n- three\n\n";
    section += "```\nint main() {\n    int x = 1; // count\n    return x;\n}\n```\n\n";
    QByteArray post;
    while (post.size() < 1024 * 1024)
        post += section;
    return post;
}

// The longest the UI thread stays busy while `work` runs and until `done` holds: the longest gap
// between the turns of a 1 ms timer.
double longestBlock(const std::function<void()> &work, const std::function<bool()> &done)
{
    QElapsedTimer sinceTurn;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTurn.nsecsElapsed() / 1e6);
        sinceTurn.start();
    });
    ticker.start();
    sinceTurn.start();
    work();
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    for (int i = 0; i < 20; ++i) // what the arrival sets off
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return std::max(longest, sinceTurn.nsecsElapsed() / 1e6);
}

// Tapping a 200 MB post: how long the UI thread is blocked at most, until the post is shown.
double openGiantPost(const QString &folder)
{
    {
        QFile file(folder + QStringLiteral("/00000-giant.md"));
        if (!file.open(QIODevice::WriteOnly))
            return -1;
        const QByteArray chunk =
            QByteArray("A line of a giant post, with *words*.\n").repeated(4096);
        for (qint64 written = 0; written < 200LL * 1024 * 1024; written += chunk.size())
            file.write(chunk);
    }
    PostBrowser view;
    view.resize(1200, 700);
    view.show();
    QSignalSpy listed(&view, &PostBrowser::listShown);
    listed.wait(30000);
    QSignalSpy shown(&view, &PostBrowser::postShown);
    const double blocked =
        longestBlock([&] { view.readFile(0); }, [&] { return !shown.isEmpty(); });
    QFile::remove(folder + QStringLiteral("/00000-giant.md"));
    return blocked;
}

// 2,000 posts of 10 KB, each with a front matter.
void writeIndexedPosts(const QString &folder)
{
    QString body;
    for (int section = 1; body.size() < 10 * 1024; ++section)
        body += RealisticPost::section(section);
    for (int i = 0; i < 2000; ++i) {
        const QString post = QStringLiteral("---\ntitle: \"Post %1: notes\"\ndate: 2024-%2-01\n"
                                            "tags: [build, notes, 笔记]\n---\n")
                                 .arg(i)
                                 .arg(1 + i % 12, 2, 10, QLatin1Char('0')) +
                             body;
        writeFile(folder + QStringLiteral("/%1-post.md").arg(i, 5, 10, QLatin1Char('0')),
                  post.toUtf8());
    }
}

bool allRowsHaveTitles(const PostBrowser &view)
{
    for (int row = 0; row < view.list()->count(); ++row) {
        if (!view.list()
                 ->item(row)
                 ->data(PostRowDelegate::lineRole)
                 .toString()
                 .startsWith(QStringLiteral("Post ")))
            return false;
    }
    return view.list()->count() == 2000;
}

void indexAndSearch()
{
    QTemporaryDir blog;
    writeIndexedPosts(blog.path());
    SettingsStore::instance().setValue(QStringLiteral("kest_path"), blog.path());
    std::vector<double> indexTimes;
    std::vector<double> blocks;
    std::vector<double> searchTimes;
    bool titled = true;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        std::unique_ptr<PostBrowser> view;
        double indexedAt = -1;
        blocks.push_back(longestBlock(
            [&] {
                timer.start();
                view = std::make_unique<PostBrowser>();
                view->resize(1200, 700);
                view->show();
                QObject::connect(view.get(), &PostBrowser::indexed, [&] {
                    if (indexedAt < 0)
                        indexedAt = timer.nsecsElapsed() / 1e6;
                });
            },
            [&] { return indexedAt >= 0; }));
        indexTimes.push_back(indexedAt);
        titled = titled && allRowsHaveTitles(*view);
        // Words no post holds, none holding the one before: every text is searched to its end.
        const QString queries[] = {QStringLiteral("zq"), QStringLiteral("qz"),
                                   QStringLiteral("xjz"), QStringLiteral("解析器")};
        for (const QString &query : queries)
            searchTimes.push_back(
                BenchSupport::millisecondsOf([&] { view->searchField()->setText(query); }));
    }
    BenchSupport::report("browser_index_2000_posts_ms", BenchSupport::median(indexTimes), "ms");
    BenchSupport::report("browser_index_2000_posts_ui_block_ms", BenchSupport::median(blocks),
                         "ms");
    BenchSupport::report("browser_index_2000_posts_all_titled", titled ? 1 : 0, "bool");
    BenchSupport::report("browser_search_2000_posts_ms", BenchSupport::median(searchTimes), "ms");
}

double openTwentyThousand()
{
    QTemporaryDir blog;
    for (int i = 0; i < 20000; ++i)
        writeFile(blog.filePath(QStringLiteral("%1-post.md").arg(i, 5, 10, QLatin1Char('0'))),
                  "---\ntitle: A post\n---\n# post\n");
    SettingsStore::instance().setValue(QStringLiteral("kest_path"), blog.path());
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        PostBrowser view;
        view.resize(1200, 700);
        view.show();
        QSignalSpy listed(&view, &PostBrowser::listShown);
        listed.wait(30000);
        QCoreApplication::processEvents(); // the first rows are laid out and painted
        times.push_back(timer.nsecsElapsed() / 1e6);
        QSignalSpy indexed(&view, &PostBrowser::indexed);
        indexed.wait(60000);
    }
    return BenchSupport::median(times);
}

} // namespace

int main(int argc, char *argv[])
{
    BenchSupport::useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    QTemporaryDir blog;
    SettingsStore::useFile(settingsDir.filePath(QStringLiteral("settings.json")));
    for (int i = 0; i < 10000; ++i)
        writeFile(blog.filePath(QStringLiteral("%1-post.md").arg(i, 5, 10, QLatin1Char('0'))),
                  "# post\n");
    writeFile(blog.filePath(QStringLiteral("zz-large.md")), postOfOneMegabyte());
    SettingsStore::instance().setValue(QStringLiteral("kest_path"), blog.path());

    std::vector<double> listTimes;
    std::vector<double> openTimes;
    QElapsedTimer timer;
    for (int run = 0; run < 7; ++run) {
        timer.start();
        PostBrowser view;
        view.resize(1200, 700);
        view.show();
        QSignalSpy listed(&view, &PostBrowser::listShown);
        listed.wait(30000);
        QCoreApplication::processEvents(); // the list is laid out and painted
        listTimes.push_back(timer.nsecsElapsed() / 1e6);

        QSignalSpy shown(&view, &PostBrowser::postShown);
        timer.start();
        view.readFile(0); // the large post sorts first
        shown.wait(30000);
        QCoreApplication::processEvents();
        openTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    BenchSupport::report("browser_list_10000_ms", BenchSupport::median(listTimes), "ms");
    BenchSupport::report("browser_open_1MB_post_ms", BenchSupport::median(openTimes), "ms");
    BenchSupport::report("post_200MB_open_ui_block_ms", openGiantPost(blog.path()), "ms");
    indexAndSearch();
    BenchSupport::report("browser_open_20000_posts_first_rows_ms", openTwentyThousand(), "ms");
    return 0;
}
