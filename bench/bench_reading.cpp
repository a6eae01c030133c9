// Reading while writing, on a 1 MB post: what one scroll event of the editor costs the preview to
// follow, and finding and replacing across the whole text.
#include "bench_support.h"
#include "editor/find_bar.h"
#include "editor/text_finder.h"
#include "preview/preview_pane.h"
#include "preview/scroll_sync.h"
#include "realistic_post.h"
#include "ui/text_field.h"
#include "ui/text_holder.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>

namespace {

// The editor beside the preview, as the workspace places them, showing `text`.
struct Pair {
    QWidget window;
    TextHolder holder;
    TextField *editor = new TextField(&holder);
    PreviewPane *preview = new PreviewPane;
    ScrollSync *sync = nullptr;

    explicit Pair(const QString &text)
    {
        auto *row = new QHBoxLayout(&window);
        row->addWidget(editor, 1);
        row->addWidget(preview, 1, Qt::AlignTop | Qt::AlignHCenter);
        window.resize(1400, 700);
        window.show();
        holder.setText(text);
        preview->setData(text);
        for (int turn = 0; turn < 200; ++turn)
            QCoreApplication::processEvents();
    }
};

// The median time of editor scrolls all over the text.
double scrollMicroseconds(Pair &pair)
{
    QScrollBar *bar = pair.editor->verticalScrollBar();
    std::vector<double> samples;
    for (int step = 0; step < 400; ++step) {
        const int line = (step * 7919) % std::max(1, bar->maximum());
        samples.push_back(BenchSupport::millisecondsOf([&] { bar->setValue(line); }) * 1000);
    }
    return BenchSupport::median(samples);
}

// The sync's share of one editor scroll (finding the block, laying it out when it is not yet,
// scrolling the preview): the same scrolls with the sync and without it.
double scrollSyncMicroseconds(const QString &text)
{
    Pair pair(text);
    const double alone = scrollMicroseconds(pair);
    pair.sync = new ScrollSync(pair.editor, pair.preview);
    const double followed = scrollMicroseconds(pair);
    return std::max(0.0, followed - alone);
}

} // namespace

int main(int argc, char *argv[])
{
    BenchSupport::useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    const QString text = RealisticPost::post(1'000'000);
    BenchSupport::report("scroll_sync_1MB_us", scrollSyncMicroseconds(text), "us");

    std::vector<double> finds;
    for (int i = 0; i < 9; ++i)
        finds.push_back(BenchSupport::millisecondsOf([&] {
            (void)TextFinder::findAll(text, QStringLiteral("section"), Qt::CaseInsensitive);
        }));
    BenchSupport::report("find_all_1MB_ms", BenchSupport::median(finds), "ms");

    // Replacing a single character everywhere, through the real bar: text built, handed to the
    // holder and the field, as one undo step.
    TextHolder holder;
    auto *field = new TextField(&holder);
    FindBar bar(field, &holder);
    field->resize(700, 700);
    field->show();
    holder.setText(text);
    bar.open(true);
    bar.findField()->setText(QStringLiteral("e"));
    bar.replaceField()->setText(QStringLiteral("E"));
    BenchSupport::report("replace_all_1MB_ms",
                         BenchSupport::millisecondsOf([&] { bar.replaceAll(); }), "ms");
    delete field;
    return 0;
}
