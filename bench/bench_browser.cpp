// The post browser on a folder of 10,000 posts: opening it until the list shows, and tapping a
// 1 MB post until its preview is rendered.
#include "bench_support.h"
#include "desktop/kest_view.h"
#include "platform/settings_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>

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
        KestView view;
        view.resize(1200, 700);
        view.show();
        QSignalSpy listed(&view, &KestView::listShown);
        listed.wait(30000);
        QCoreApplication::processEvents(); // the list is laid out and painted
        listTimes.push_back(timer.nsecsElapsed() / 1e6);

        QSignalSpy shown(&view, &KestView::postShown);
        timer.start();
        view.readFile(0); // the large post sorts first
        shown.wait(30000);
        QCoreApplication::processEvents();
        openTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    BenchSupport::report("browser_list_10000_ms", BenchSupport::median(listTimes), "ms");
    BenchSupport::report("browser_open_1MB_post_ms", BenchSupport::median(openTimes), "ms");
    return 0;
}
