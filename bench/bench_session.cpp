// Memory over a long editing session: many keystrokes into the preview of a 100 KB post, of a
// 1 MB draft and of a 10 MB one, and how much the process grows meanwhile.
#include "bench_support.h"
#include "preview/markdown_view.h"
#include "preview/preview_pane.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QRandomGenerator>

namespace {

// A section of a post, as the other benchmarks write them: every kind of block.
QString section(int number)
{
    const QString n = QString::number(number);
    return QStringLiteral("## Section %1\n\n"
                          "A paragraph with *emphasis*, **strong words**, `code` and a "
                          "[link](https://example.com/%1).\n\n"
                          "- first point\n- second point\n  - nested\n- [x] done\n\n"
                          "> A quotation with *emphasis*.\n\n"
                          "```cpp\nint section%1(int value)\n{\n    return value * 2;\n}\n```\n\n"
                          "| Name | Size |\n|:-----|-----:|\n| alpha | %1 |\n\n")
        .arg(n);
}

QString post(int characters)
{
    QString text;
    for (int number = 1; text.size() < characters; ++number)
        text += section(number);
    return text;
}

// Types `keystrokes` characters into the preview's text: each keystroke inserts or deletes one
// character near a moving spot, so the text keeps its size and every kind of block is edited.
// Returns the resident memory after the first tenth of them and at the end.
std::pair<double, double> typeInto(const QString &start, int keystrokes)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *preview = new PreviewPane;
    layout->addWidget(preview, 1, Qt::AlignTop | Qt::AlignHCenter);
    window.resize(700, 700);
    window.show();
    QString text = start;
    preview->setData(text);
    QCoreApplication::processEvents();
    QRandomGenerator random(7);
    qsizetype spot = text.size() / 3;
    double warm = 0;
    for (int i = 0; i < keystrokes; ++i) {
        if (i % 200 == 0)
            spot = qsizetype(random.bounded(int(text.size())));
        if (i % 2 == 0)
            text.insert(spot, QLatin1Char('a' + char(random.bounded(26))));
        else
            text.remove(spot, 1);
        preview->setData(text);
        QCoreApplication::processEvents();
        if (i % 50 == 0)
            preview->findChild<MarkdownView *>()->viewport()->repaint();
        if (i == keystrokes / 10)
            warm = BenchSupport::residentMegabytes();
    }
    return {warm, BenchSupport::residentMegabytes()};
}

} // namespace

int main(int argc, char *argv[])
{
    BenchSupport::useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    const auto [warm100, end100] = typeInto(post(100 * 1024), 50000);
    BenchSupport::report("session_rss_growth_mb", end100 - warm100, "MB");
    const auto [warm1MB, end1MB] = typeInto(post(1024 * 1024), 20000);
    BenchSupport::report("rss_1MB_after_20000_keystrokes_mb", end1MB, "MB");
    BenchSupport::report("rss_1MB_growth_20000_keystrokes_mb", end1MB - warm1MB, "MB");
    const auto [warm10MB, end10MB] = typeInto(post(10 * 1024 * 1024), 5000);
    BenchSupport::report("rss_10MB_after_5000_keystrokes_mb", end10MB, "MB");
    BenchSupport::report("rss_10MB_growth_5000_keystrokes_mb", end10MB - warm10MB, "MB");
    return 0;
}
