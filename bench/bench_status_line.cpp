// The status line's share of one keystroke in a 1 MB text: bringing its count and saved state up
// to date after a character is typed somewhere in the text.
#include "bench_support.h"
#include "editor/status_line.h"
#include "posts/post_session.h"

#include <QApplication>
#include <QElapsedTimer>

namespace {

QString textOf(qsizetype units)
{
    const QString paragraph = QStringLiteral("## A heading\n\nSome *text* with words, 中文字符 "
                                             "and `code`; more words follow here.\n\n");
    QString text;
    while (text.size() < units)
        text += paragraph;
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchSupport::useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    PostSession session;
    StatusLine line([&session](const QString &text) {
        const auto &post = session.post();
        return StatusLine::Standing{post ? post->fileName : QString(), session.isSaved(text)};
    });
    QString text = textOf(512 * 1024); // 1 MB as UTF-16
    line.showText(text);

    std::vector<double> samples;
    QElapsedTimer timer;
    for (int i = 0; i < 400; ++i) {
        // Typing at the top, in the middle and at the end of the text.
        const qsizetype at = (i % 3) * (text.size() / 2);
        text.insert(at, QLatin1Char('x'));
        timer.start();
        line.showText(text);
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    BenchSupport::report("status_line_keystroke_1MB_ms", BenchSupport::median(samples), "ms");
    return 0;
}
