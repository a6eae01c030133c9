// One typed character in a 1 MB draft: from the key event until the holder has notified and the
// draft is in the settings store's memory. The durable write stays on the store's worker.
#include "app/workspace.h"
#include "base/settings_store.h"
#include "bench_support.h"
#include "editor/editor_pane.h"
#include "editor/editor_styler.h"
#include "editor/formatting.h"
#include "markdown/recording.h"
#include "preview/markdown_view.h"
#include "preview/preview_pane.h"
#include "ui/text_field.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>

namespace {

QString draftOf(int bytes)
{
    const QString paragraph =
        QStringLiteral("## A heading\n\nSome *text* with a [link](http://127.0.0.1:9/x) and "
                       "`code`, 中文字符.\n\n");
    QString draft;
    while (draft.size() < bytes / 2) // UTF-16: two bytes a code unit
        draft += paragraph;
    return draft;
}

void typeCharacter(QWidget *field, QChar character)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(character));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(character));
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
}

// A post holding one line of 200 KB in which a line cannot break (a pasted data: address).
const QString unbreakableLineStart = QStringLiteral("# A post\n\nSome words.\n\n");

QString unbreakableLineDraft()
{
    QString line;
    for (int i = 0; i < 200 * 1024; ++i)
        line += QChar(u'A' + (i * 7 + i / 13) % 26);
    return unbreakableLineStart + line + QStringLiteral("\n\nAfter.\n");
}

// From creating the workspace with `draft` stored until it is shown and idle, the draft in the
// editor.
double workspaceStart(const QString &draft)
{
    SettingsStore::instance().setValue(QStringLiteral("kest_tmp"), draft);
    return BenchSupport::millisecondsOf([&draft] {
        Workspace workspace;
        workspace.resize(1400, 700);
        workspace.show();
        while (workspace.editor()->textField()->shownText() != draft)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    });
}

// The whole road of one keystroke in the real workspace: the key event until the draft is in the
// store's memory and the preview's document is rebuilt and laid out. Typing starts at once, while
// the preview still writes a long draft on idle turns, or once it has written what it writes below
// its view.
enum class Start { atOnce, previewWritten };
double typedIntoWorkspace(const QString &draft, qsizetype caret, Start start = Start::atOnce)
{
    // The workspace restores the stored draft when it starts; make that draft the text to type in.
    SettingsStore::instance().setValue(QStringLiteral("kest_tmp"), draft);
    Workspace workspace;
    workspace.resize(1400, 700);
    workspace.show();
    TextHolder &holder = workspace.holder();
    while (holder.text() != draft)
        QCoreApplication::processEvents();
    holder.setSelection(TextSelection::collapsed(int(caret)));
    QCoreApplication::processEvents();
    // The keys come once the editor has styled the text on its idle turns, as after any pause.
    while (workspace.editor()->styler()->hasWaitingLines())
        QCoreApplication::processEvents();
    const MarkdownView *preview = workspace.findChild<MarkdownView *>();
    while (start == Start::previewWritten && preview->isWritingAhead())
        QCoreApplication::processEvents();
    QWidget *field = workspace.editor()->textField();
    field->setFocus();
    std::vector<double> samples;
    QElapsedTimer timer;
    for (int i = 0; i < 30; ++i) {
        timer.start();
        typeCharacter(field, QLatin1Char('x'));
        while (SettingsStore::instance().value(QStringLiteral("kest_tmp"))->size() !=
               holder.text().size())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents(); // layout and paint of the visible area
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    return BenchSupport::median(samples);
}

// A fence opened at the top of `draft`, which turns the rest of it into code, and keys typed after
// the fence on its line: how long each key holds input up (from the key event until the field
// takes the next one; what follows runs on idle turns a slice at a time). The third backtick's
// figure, and the median of the keys after it.
std::pair<double, double> fenceOpenedAtTheTop(const QString &draft)
{
    SettingsStore::instance().setValue(QStringLiteral("kest_tmp"), draft);
    Workspace workspace;
    workspace.resize(1400, 700);
    workspace.show();
    while (workspace.holder().text() != draft)
        QCoreApplication::processEvents();
    workspace.holder().setSelection(TextSelection::collapsed(0));
    while (workspace.editor()->styler()->hasWaitingLines())
        QCoreApplication::processEvents();
    QWidget *field = workspace.editor()->textField();
    field->setFocus();
    const QString keys = QStringLiteral("```") + QStringLiteral("cpp ").repeated(6);
    std::vector<double> samples;
    for (const QChar key : keys) {
        samples.push_back(BenchSupport::millisecondsOf([&] { typeCharacter(field, key); }));
        QCoreApplication::processEvents();
    }
    const double fenceKey = samples[2];
    samples.erase(samples.begin(), samples.begin() + 3);
    return {fenceKey, BenchSupport::median(samples)};
}

// The parse's share of a keystroke at 1 MB: one character typed into the draft and parsed again,
// on its own. The rest of `keystroke_workspace_1MB_ms` is the field's, the store's and the
// preview's.
double recordingUpdate(int bytes)
{
    const QString draft = draftOf(bytes);
    MarkdownRecording recording;
    recording.update(draft);
    std::vector<double> samples;
    QElapsedTimer timer;
    for (int i = 0; i < 30; ++i) {
        const QString typed = i % 2 == 0 ? QString(draft).insert(draft.size() / 2, u'x') : draft;
        timer.start();
        recording.update(typed);
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    return BenchSupport::median(samples);
}

// Pasting 1 MB into an empty draft: until the field has handed the text to the holder (the
// field's share), and until the workspace is idle again, the preview written below its view.
std::pair<double, double> pasteIntoWorkspace(int bytes)
{
    SettingsStore::instance().setValue(QStringLiteral("kest_tmp"), QString());
    Workspace workspace;
    workspace.resize(1400, 700);
    workspace.show();
    QCoreApplication::processEvents();
    TextHolder &holder = workspace.holder();
    QWidget *field = workspace.editor()->textField();
    field->setFocus();
    const QString text = draftOf(bytes);
    QGuiApplication::clipboard()->setText(text);
    const MarkdownView *preview = workspace.findChild<MarkdownView *>();
    QElapsedTimer timer;
    timer.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(field, &press);
    while (holder.text().size() < text.size())
        QCoreApplication::processEvents();
    const double fieldShare = timer.nsecsElapsed() / 1e6;
    while (preview->isWritingAhead() ||
           SettingsStore::instance().value(QStringLiteral("kest_tmp"))->size() != text.size())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return {fieldShare, timer.nsecsElapsed() / 1e6};
}

// The store's worker putting a draft on disk, with the draft's size alone changing from save to
// save: from the value set until it is durable. The worker shares the cores with the window.
double draftSave(int bytes)
{
    SettingsStore &store = SettingsStore::instance();
    QString draft = draftOf(bytes);
    std::vector<double> samples;
    QElapsedTimer timer;
    for (int i = 0; i < 9; ++i) {
        draft.append(u'x');
        timer.start();
        store.setValue(QStringLiteral("kest_tmp"), draft);
        store.flush();
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    return BenchSupport::median(samples);
}

} // namespace

int main(int argc, char *argv[])
{
    BenchSupport::useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    SettingsStore::useFile(settingsDir.filePath(QStringLiteral("settings.json")));
    // The workspace checks spelling; Enchant's word lists stay out of the user's.
    qputenv("ENCHANT_CONFIG_DIR", settingsDir.filePath(QStringLiteral("enchant")).toLocal8Bit());
    SettingsStore &store = SettingsStore::instance();

    // The workspace's wiring: its listener stores the draft before the editor's listener.
    TextHolder holder;
    QObject workspace;
    QObject::connect(&holder, &TextHolder::changed, [&] {
        SettingsStore::obtain(&workspace, [&](SettingsStore &s) {
            s.setValue(QStringLiteral("kest_tmp"), holder.text());
        });
    });
    QList<EditorAction> actions(std::begin(allEditorActions), std::end(allEditorActions));
    EditorPane editor(QString(), Qt::LeftToRight, actions, &holder);
    editor.resize(700, 700);
    editor.show();
    holder.setValue({draftOf(1024 * 1024), TextSelection::collapsed(300000), {}});
    QCoreApplication::processEvents();
    while (editor.styler()->hasWaitingLines())
        QCoreApplication::processEvents();
    editor.textField()->setFocus();

    std::vector<double> samples;
    QElapsedTimer timer;
    for (int i = 0; i < 60; ++i) {
        timer.start();
        typeCharacter(editor.textField(), QLatin1Char('x'));
        while (store.value(QStringLiteral("kest_tmp"))->size() != holder.text().size())
            QCoreApplication::processEvents();
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    BenchSupport::report("keystroke_store_1MB_ms", BenchSupport::median(samples), "ms");
    const QString draft100KB = draftOf(100 * 1024);
    const double workspace100KB = typedIntoWorkspace(draft100KB, draft100KB.size() / 2);
    BenchSupport::report("keystroke_workspace_100KB_ms", workspace100KB, "ms");
    // The same keys with spelling turned off: what the spell checker adds to a key.
    store.setValue(QStringLiteral("kest_spell"), QStringLiteral("false"));
    BenchSupport::report("keystroke_workspace_100KB_without_spelling_ms",
                         typedIntoWorkspace(draft100KB, draft100KB.size() / 2), "ms");
    store.setValue(QStringLiteral("kest_spell"), QStringLiteral("true"));
    const QString draft1MB = draftOf(1024 * 1024);
    const double workspace1MB = typedIntoWorkspace(draft1MB, draft1MB.size() / 2);
    BenchSupport::report("keystroke_workspace_1MB_ms", workspace1MB, "ms");
    BenchSupport::report("keystroke_workspace_1MB_preview_written_ms",
                         typedIntoWorkspace(draft1MB, draft1MB.size() / 2, Start::previewWritten),
                         "ms");
    const QString draft10MB = draftOf(10 * 1024 * 1024);
    const double workspace10MB = typedIntoWorkspace(draft10MB, draft10MB.size() / 2);
    BenchSupport::report("keystroke_workspace_10MB_ms", workspace10MB, "ms");
    BenchSupport::report("keystroke_workspace_10MB_over_100KB_ratio",
                         workspace10MB / workspace100KB, "x");
    const auto [fenceKey, inFence] = fenceOpenedAtTheTop(draft10MB);
    BenchSupport::report("keystroke_opening_a_fence_10MB_ms", fenceKey, "ms");
    BenchSupport::report("keystroke_in_an_open_fence_10MB_ms", inFence, "ms");
    BenchSupport::report("draft_save_10MB_ms", draftSave(10 * 1024 * 1024), "ms");
    const double parse1MB = recordingUpdate(1024 * 1024);
    BenchSupport::report("keystroke_recording_update_1MB_ms", parse1MB, "ms");
    BenchSupport::report("keystroke_workspace_1MB_without_recording_ms", workspace1MB - parse1MB,
                         "ms");
    // One paragraph of 1 MB (UTF-16: two bytes a code unit), which the editor lays out whole.
    const QString paragraph = QStringLiteral("a few words ").repeated(512 * 1024 / 12);
    BenchSupport::report("keystroke_workspace_1MB_paragraph_ms",
                         typedIntoWorkspace(paragraph, paragraph.size() / 2), "ms");
    const QString lineDraft = unbreakableLineDraft();
    BenchSupport::report("editor_startup_200KB_line_ms", workspaceStart(lineDraft), "ms");
    BenchSupport::report("editor_keystroke_200KB_line_ms",
                         typedIntoWorkspace(lineDraft, unbreakableLineStart.size() + 100), "ms");
    const auto [pasteField, pasteSettle] = pasteIntoWorkspace(1024 * 1024);
    BenchSupport::report("paste_1MB_field_ms", pasteField, "ms");
    BenchSupport::report("paste_1MB_settle_ms", pasteSettle, "ms");
    store.flush();
    return 0;
}
