// The editor's styling: its share of one keystroke, of opening a long draft, and opening the
// outline. The share is timed inside the field's own change: from just before the styler hears
// of an edit until just after.
#include "bench_support.h"
#include "editor/editor_pane.h"
#include "editor/editor_styler.h"
#include "editor/formatting.h"
#include "markdown/recording.h"
#include "realistic_post.h"
#include "ui/text_field.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

namespace {

QList<EditorAction> everyAction()
{
    return QList<EditorAction>(std::begin(allEditorActions), std::end(allEditorActions));
}

void typeCharacter(QWidget *field, QChar character)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(character));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(character));
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
}

// A field whose styler's work on each change is timed: the field tells its change to the
// timer's start, then to the styler, then to the timer's stop, in the order they connected.
class TimedEditor
{
public:
    TimedEditor()
    {
        m_field.resize(700, 700);
        m_field.show();
        QCoreApplication::processEvents();
        QObject::connect(&m_field, &TextField::shownTextChanged, [this] { m_clock.start(); });
        m_styler = new EditorStyler(&m_field, EditorStyleColors::fromPalette(m_field.palette()));
        QObject::connect(&m_field, &TextField::shownTextChanged,
                         [this] { m_lastShare += double(m_clock.nsecsElapsed()) / 1e6; });
    }

    // The styling's share of putting `text` in, the caret at `caret`.
    double open(const QString &text, qsizetype caret)
    {
        m_lastShare = 0;
        m_holder.setText(text, TextSelection::collapsed(int(caret)));
        return m_lastShare;
    }

    // The median share of a keystroke at the caret.
    double keystrokes(int count)
    {
        m_field.setFocus();
        std::vector<double> samples;
        for (int i = 0; i < count; ++i) {
            m_lastShare = 0;
            typeCharacter(&m_field, QLatin1Char('x'));
            samples.push_back(m_lastShare);
            QCoreApplication::processEvents();
        }
        return BenchSupport::median(samples);
    }

    double styleEverything()
    {
        return BenchSupport::millisecondsOf([this] {
            while (m_styler->hasWaitingLines())
                m_styler->styleWaiting(1000);
        });
    }

private:
    TextHolder m_holder;
    TextField m_field{&m_holder};
    EditorStyler *m_styler;
    QElapsedTimer m_clock;
    double m_lastShare = 0;
};

void reportKeystroke(const char *name, const QString &text, qsizetype caret)
{
    TimedEditor editor;
    editor.open(text, caret);
    editor.styleEverything();
    BenchSupport::report(name, editor.keystrokes(30), "ms");
}

QString headings(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("## Heading %1 标题\n\nA line under it.\n\n").arg(i);
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchSupport::useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    const QString post = RealisticPost::post(1024 * 1024);
    {
        TimedEditor editor;
        BenchSupport::report("editor_styling_open_1MB_ms", editor.open(post, 0), "ms");
        BenchSupport::report("editor_styling_rest_of_1MB_on_idle_ms", editor.styleEverything(),
                             "ms");
    }
    // Of the opening, what the recording of the whole text takes, as the preview's does too.
    BenchSupport::report(
        "editor_styling_open_1MB_reading_ms",
        BenchSupport::millisecondsOf([&post] { MarkdownRecording().update(post); }), "ms");
    reportKeystroke("editor_styling_keystroke_1MB_ms", post, post.size() / 2);
    const QString unclosedFence = QStringLiteral("```\n") + post;
    reportKeystroke("editor_styling_keystroke_1MB_unclosed_fence_ms", unclosedFence,
                    unclosedFence.size() / 2);
    const QString emphasisPairs = QStringLiteral("*_").repeated(512 * 1024);
    reportKeystroke("editor_styling_keystroke_1MB_emphasis_paragraph_ms", emphasisPairs,
                    emphasisPairs.size() / 2);
    const QString longLine = QStringLiteral("# A post\n\n") +
                             QStringLiteral("word ").repeated(300 * 1024 / 5) +
                             QStringLiteral("\n\nAfter.\n");
    reportKeystroke("editor_styling_keystroke_300KB_line_ms", longLine, 150 * 1024);
    reportKeystroke("editor_styling_keystroke_10000_headings_ms", headings(10000), 1000);

    TextHolder holder;
    EditorPane pane(QString(), Qt::LeftToRight, everyAction(), &holder);
    pane.resize(700, 700);
    pane.show();
    holder.setText(headings(10000), TextSelection::collapsed(0));
    while (pane.styler()->hasWaitingLines())
        QCoreApplication::processEvents();
    // The first opening builds the list; later ones, the headings unchanged, only mark the caret's.
    BenchSupport::report("outline_open_10000_headings_ms",
                         BenchSupport::millisecondsOf([&pane] { pane.showOutline(); }), "ms");
    std::vector<double> samples;
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        samples.push_back(BenchSupport::millisecondsOf([&pane] { pane.showOutline(); }));
    }
    BenchSupport::report("outline_reopen_10000_headings_ms", BenchSupport::median(samples), "ms");
    return 0;
}
