// Measures the preview's keystroke path against Qt's own Markdown import, and the preview's time
// on input built to exhaust a parser or a layout. Images point at 127.0.0.1 on a port nothing
// listens on, so nothing leaves the machine.

#include "bench_support.h"
#include "markdown/code_highlighter.h"
#include "markdown/recording.h"
#include "markdown/renderer.h"
#include "preview/markdown_view.h"
#include "preview/preview_pane.h"
#include "realistic_post.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Names given on the command line choose the figures to measure: those whose names contain one.
QStringList chosenFigures;

bool selected(const char *name)
{
    return chosenFigures.isEmpty() ||
           std::any_of(chosenFigures.cbegin(), chosenFigures.cend(), [name](const QString &part) {
               return QString::fromLatin1(name).contains(part);
           });
}

void report(const char *name, double value, const char *unit)
{
    std::printf("BENCH %s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

// The preview placed as the editing workspace places it: the right half of the window, aligned to
// the top centre.
struct PreviewWindow {
    QWidget window;
    PreviewPane *preview = new PreviewPane;

    PreviewWindow()
    {
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(preview, 1, Qt::AlignTop | Qt::AlignHCenter);
        window.resize(700, 700);
        preview->setLook(PreviewLook::light);
        window.show();
        settle();
    }

    // The document laid out for the visible area and painted.
    void settle()
    {
        QCoreApplication::processEvents();
        preview->findChild<MarkdownView *>()->viewport()->repaint();
    }

    double show(const QString &text)
    {
        return BenchSupport::millisecondsOf([&] {
            preview->setData(text);
            settle();
        });
    }
};

// One character typed at `place` (a fraction of the text, the middle unless told), then taken
// out again, and so on.
double keystroke(const QString &text, int repetitions, double place = 0.5)
{
    PreviewWindow window;
    window.show(text);
    std::vector<double> times;
    const auto at = qsizetype(double(text.size()) * place);
    for (int i = 0; i < repetitions; ++i) {
        const QString typed = i % 2 == 0 ? QString(text).insert(at, u'x') : text;
        times.push_back(window.show(typed));
    }
    return BenchSupport::median(times);
}

// The recording's share of a keystroke: `update` after one character typed into a paragraph near
// the top, the middle and the end of the post, then taken out again; the median of each place.
std::vector<double> recordingKeystroke(int bytes, int repetitions)
{
    const QString text = RealisticPost::post(bytes);
    MarkdownRecording recording;
    recording.update(text);
    std::vector<double> medians;
    for (const double place : {0.02, 0.5, 0.98}) {
        const QString paragraph = QStringLiteral("This paragraph has");
        qsizetype at = text.lastIndexOf(paragraph, qsizetype(double(text.size()) * place));
        if (at < 0)
            at = text.indexOf(paragraph);
        const QString typed = QString(text).insert(at + 5, u'x');
        std::vector<double> times;
        for (int i = 0; i < repetitions; ++i) {
            const QString &next = i % 2 == 0 ? typed : text;
            times.push_back(BenchSupport::millisecondsOf([&] { recording.update(next); }) * 1000);
        }
        medians.push_back(BenchSupport::median(times));
    }
    return medians;
}

double recordingFullParse(int bytes, int repetitions)
{
    const QString text = RealisticPost::post(bytes);
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i)
        times.push_back(
            BenchSupport::millisecondsOf([&] { (void)MarkdownRecording::parse(text); }));
    return BenchSupport::median(times);
}

double firstRender(const QString &text)
{
    PreviewWindow window;
    return window.show(text);
}

// Qt's own Markdown import of the post into a shown QTextBrowser, as `import` does it, until the
// browser has repainted.
double qtImport(int bytes, int repetitions,
                const std::function<void(QTextBrowser &, const QString &)> &import)
{
    const QString text = RealisticPost::post(bytes);
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        QTextBrowser browser;
        browser.resize(700, 700);
        browser.show();
        QCoreApplication::processEvents();
        times.push_back(BenchSupport::millisecondsOf([&] {
            import(browser, text);
            QCoreApplication::processEvents();
            browser.viewport()->repaint();
        }));
    }
    return BenchSupport::median(times);
}

// Into the document the browser already shows.
double qtAttached(int bytes, int repetitions)
{
    return qtImport(bytes, repetitions, [](QTextBrowser &browser, const QString &text) {
        browser.document()->setMarkdown(text);
    });
}

// Into a detached document, then handed to the browser.
double qtDetached(int bytes, int repetitions)
{
    return qtImport(bytes, repetitions, [](QTextBrowser &browser, const QString &text) {
        auto *document = new QTextDocument(&browser);
        document->setMarkdown(text);
        browser.setDocument(document);
    });
}

QString wideTable()
{
    QString header = QStringLiteral("|");
    QString delimiter = QStringLiteral("|");
    QString row = QStringLiteral("|");
    for (int i = 0; i < 10000; ++i) {
        header += QStringLiteral("h|");
        delimiter += QStringLiteral("---|");
        row += QStringLiteral("c|");
    }
    return header + u'\n' + delimiter + u'\n' + row + u'\n';
}

QString deepLists()
{
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QString(2 * i, u' ') + QStringLiteral("- x\n");
    return text;
}

void pathological(const char *name, const std::function<QString()> &text)
{
    PreviewWindow window;
    report(name, window.show(text()), "ms");
}

// A post of `boxes` code blocks of one line each.
QString codeBoxes(int boxes)
{
    QString text;
    for (int i = 0; i < boxes; ++i)
        text += QStringLiteral("```\nint value%1 = %1;\n```\n\n").arg(i);
    return text;
}

// One paragraph of about 1 MB made of `piece` over and over, with a space now and then where
// `spaced` (a 300 KB hex string has none).
QString giantParagraph(const QString &piece, bool spaced)
{
    QString text;
    text.reserve(1'000'100);
    for (int i = 0; text.size() < 1'000'000; ++i) {
        text += piece;
        if (spaced && i % 16 == 15)
            text += u' ';
    }
    return text;
}

void giantParagraphs()
{
    const std::vector<std::pair<const char *, QString>> kinds = {
        {"giant_paragraph_brackets_1MB_keystroke_ms", giantParagraph(QStringLiteral("[[["), true)},
        {"giant_paragraph_stars_1MB_keystroke_ms", giantParagraph(QStringLiteral("***"), true)},
        {"giant_paragraph_entities_1MB_keystroke_ms", giantParagraph(QStringLiteral("&#"), true)},
        {"giant_paragraph_pipes_1MB_keystroke_ms", giantParagraph(QStringLiteral("|||"), true)},
        {"giant_paragraph_www_1MB_keystroke_ms", giantParagraph(QStringLiteral("www."), true)},
        {"giant_paragraph_hex_300KB_keystroke_ms",
         QStringLiteral("0123456789abcdef").repeated(300'000 / 16)},
    };
    double worst = 0;
    for (const auto &[name, text] : kinds) {
        if (!selected(name) && !selected("giant_paragraph_1MB_keystroke_ms"))
            continue;
        // In the middle, and near the top, where the paragraph is shown.
        const double middle = keystroke(text, 7);
        const double top = keystroke(text, 7, 0.01);
        report(name, middle, "ms");
        report(QByteArray(name).replace("_keystroke", "_top_keystroke").constData(), top, "ms");
        worst = std::max({worst, middle, top});
    }
    if (worst > 0)
        report("giant_paragraph_1MB_keystroke_ms", worst, "ms");
}

// Where a keystroke in the middle of a long post goes in the preview, in ms each.
struct KeystrokeParts {
    // Rewriting, parse, document write and Qt's layout of the change.
    double rebuild = 0;
    // The turn of the event loop that follows: a slice of writing what a long text still has
    // waiting (Qt lays out everything above it first), laying out ahead of the view, the paint.
    double idleTurn = 0;
    // A repaint of the view on its own.
    double paint = 0;
    // The same parse and write into a document Qt does not lay out, and into one Qt has laid
    // out to its end.
    double writeOnly = 0;
    double writeFullLayout = 0;
};

// A paragraph near the middle of `text`, where the keystrokes go.
qsizetype middleParagraph(const QString &text)
{
    const qsizetype at = text.lastIndexOf(QStringLiteral("This paragraph has"), text.size() / 2);
    return at < 0 ? text.size() / 2 : at + 5;
}

// One character typed at `at` and taken out again, alternately, each timed by `work`.
std::vector<double> typeAlternately(const QString &text, qsizetype at, int repetitions,
                                    const std::function<void(const QString &, TextEdit)> &work)
{
    const QString typed = QString(text).insert(at, u'x');
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const bool insert = i % 2 == 0;
        const TextEdit edit{at, insert ? at : at + 1, insert ? at + 1 : at};
        times.push_back(BenchSupport::millisecondsOf([&] { work(insert ? typed : text, edit); }));
    }
    return times;
}

// The renderer alone on a document of its own, laid out to its end at the view's width or not
// laid out at all: the difference is Qt's layout of a change in a long document.
double rendererKeystroke(const QString &text, int repetitions, bool laidOut)
{
    QTextDocument document;
    MarkdownRenderer renderer(&document);
    renderer.setHighlighter(
        [](const QString &code) { return CodeHighlighter::formatCodeBlock(code); });
    const MarkdownStyleSheet sheet = PreviewPane::themeBase();
    renderer.render(text, sheet);
    while (renderer.writePending(1000)) {
    }
    if (laidOut) {
        document.setTextWidth(680);
        (void)document.documentLayout()->documentSize();
    }
    return BenchSupport::median(typeAlternately(
        text, middleParagraph(text), repetitions, [&](const QString &next, TextEdit edit) {
            renderer.render(next, sheet, std::nullopt, edit);
        }));
}

// The preview as the workspace shows it while typing: scrolled to the edit. Laying a long text out
// to its end takes Qt minutes: `fullLayout` asks for it.
KeystrokeParts keystrokeParts(const QString &text, int repetitions, bool fullLayout)
{
    PreviewWindow window;
    window.show(text);
    const qsizetype at = middleParagraph(text);
    if (const auto place = window.preview->placeOfOffset(at))
        window.preview->scrollPreviewTo(place->top, false);
    window.settle();
    QWidget *viewport = window.preview->findChild<MarkdownView *>()->viewport();
    std::vector<double> idleTurns;
    std::vector<double> paints;
    const std::vector<double> rebuilds =
        typeAlternately(text, at, repetitions, [&](const QString &next, TextEdit edit) {
            window.preview->setData(next, TextChange{TextChange::Kind::typed, edit});
            idleTurns.push_back(
                BenchSupport::millisecondsOf([] { QCoreApplication::processEvents(); }));
            paints.push_back(BenchSupport::millisecondsOf([viewport] { viewport->repaint(); }));
        });
    KeystrokeParts parts;
    parts.idleTurn = BenchSupport::median(idleTurns);
    parts.paint = BenchSupport::median(paints);
    parts.rebuild = BenchSupport::median(rebuilds) - parts.idleTurn - parts.paint;
    parts.writeOnly = rendererKeystroke(text, repetitions, false);
    if (fullLayout)
        parts.writeFullLayout = rendererKeystroke(text, repetitions, true);
    return parts;
}

void reportKeystrokeParts(const char *size, int bytes, bool fullLayout)
{
    const QByteArray prefix = QByteArray("preview_keystroke_parts_") + size;
    if (!selected(prefix.constData()))
        return;
    const KeystrokeParts parts = keystrokeParts(RealisticPost::post(bytes), 21, fullLayout);
    report((prefix + "_rebuild_ms").constData(), parts.rebuild, "ms");
    report((prefix + "_idle_turn_ms").constData(), parts.idleTurn, "ms");
    report((prefix + "_paint_ms").constData(), parts.paint, "ms");
    report((prefix + "_write_only_ms").constData(), parts.writeOnly, "ms");
    if (fullLayout)
        report((prefix + "_write_full_layout_ms").constData(), parts.writeFullLayout, "ms");
}

} // namespace

int main(int argc, char **argv)
{
    BenchSupport::useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);

    chosenFigures = app.arguments().mid(1);
    const auto measure = [](const char *name, const std::function<double()> &work) {
        if (selected(name))
            report(name, work(), "ms");
    };
    // Measured when asked for by name or by a long run: Qt takes a minute or two over them.
    const auto measureLong = [&measure](const char *name, const std::function<double()> &work) {
        if (BenchSupport::longRunsWanted() || !chosenFigures.isEmpty())
            measure(name, work);
    };
    measure("preview_keystroke_10KB_ms", [] { return keystroke(RealisticPost::post(10'000), 41); });
    double keystroke100 = 0;
    measure("preview_keystroke_100KB_ms",
            [&] { return keystroke100 = keystroke(RealisticPost::post(100'000), 41); });
    measure("preview_keystroke_1MB_ms",
            [] { return keystroke(RealisticPost::post(1'000'000), 21); });
    reportKeystrokeParts("100KB", 100'000, true);
    reportKeystrokeParts("1MB", 1'000'000, true);
    reportKeystrokeParts("10MB", 10'000'000, false);
    if (selected("recording_keystroke_1MB")) {
        const std::vector<double> places = recordingKeystroke(1'000'000, 201);
        report("recording_keystroke_1MB_top_us", places[0], "us");
        report("recording_keystroke_1MB_middle_us", places[1], "us");
        report("recording_keystroke_1MB_end_us", places[2], "us");
        report("recording_keystroke_1MB_us", BenchSupport::median(places), "us");
    }
    measure("recording_full_parse_1MB_ms", [] { return recordingFullParse(1'000'000, 9); });
    measure("preview_first_render_100KB_ms",
            [] { return firstRender(RealisticPost::post(100'000)); });
    measure("preview_first_render_1MB_ms",
            [] { return firstRender(RealisticPost::post(1'000'000)); });
    measure("preview_first_render_10MB_ms",
            [] { return firstRender(RealisticPost::post(10'000'000)); });

    measure("qt_setmarkdown_detached_10KB_ms", [] { return qtDetached(10'000, 9); });
    measure("qt_setmarkdown_detached_100KB_ms", [] { return qtDetached(100'000, 5); });
    measureLong("qt_setmarkdown_detached_1MB_ms", [] { return qtDetached(1'000'000, 3); });
    measure("qt_setmarkdown_attached_10KB_ms", [] { return qtAttached(10'000, 9); });
    double attached100 = 0;
    measure("qt_setmarkdown_attached_100KB_ms",
            [&] { return attached100 = qtAttached(100'000, 3); });
    measureLong("qt_setmarkdown_attached_1MB_ms", [] { return qtAttached(1'000'000, 1); });
    if (keystroke100 > 0 && attached100 > 0)
        report("preview_vs_qt_attached_100KB_ratio", keystroke100 / attached100, "x");

    const std::vector<std::pair<const char *, std::function<QString()>>> pathologicalInputs = {
        {"preview_pathological_nested_brackets_ms", [] { return QString(50000, u'['); }},
        {"preview_pathological_nested_quotes_ms",
         [] { return QString(50000, u'>') + QStringLiteral(" x"); }},
        {"preview_pathological_underscore_words_ms",
         [] { return QStringLiteral("_a ").repeated(65000); }},
        {"preview_pathological_wide_table_ms", wideTable},
        {"preview_pathological_deep_lists_ms", deepLists},
        {"preview_pathological_image_openers_line_ms",
         [] { return QStringLiteral("![").repeated(500000); }},
    };
    for (const auto &[name, text] : pathologicalInputs) {
        if (selected(name))
            pathological(name, text);
    }
    measure("preview_7000_boxes_first_render_ms", [] { return firstRender(codeBoxes(7000)); });
    giantParagraphs();
    return 0;
}
