#pragma once

#include <QObject>

#include <optional>

class PreviewPane;
class QTimer;
class TextField;

// Keeps the preview at the place the editor shows: when the editor scrolls, the top-level block at
// its top line is brought to the same height in the preview; when the caret moves into another
// block, that block is. The preview moves in a short animation, at once while the user types. A
// hand scroll of the preview moves nothing else, and lasts until the editor scrolls or the caret
// changes block again.
class ScrollSync : public QObject
{
    Q_OBJECT

public:
    // Both must outlive the sync, which lives with `editor`.
    ScrollSync(TextField *editor, PreviewPane *preview);

    // Brings the preview to the editor's top line now.
    void followTopLine();
    // Brings the preview to the caret's block, if the caret is in another block than before.
    void followCaret();

private:
    // Where the preview is to go: source `offset` at `editorY` pixels below its top.
    struct Target {
        qsizetype offset;
        qreal editorY;
        bool animated;
    };

    void noteTyping();
    void bringToHeight(qsizetype offset, qreal editorY);
    void approach();

    TextField *m_editor;
    PreviewPane *m_preview;
    QTimer *m_typingPause;
    std::optional<qsizetype> m_caretElement; // the caret's top-level block, by its source start
    std::optional<Target> m_target;          // not reached yet
};
