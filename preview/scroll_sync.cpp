#include "preview/scroll_sync.h"

#include "preview/preview_pane.h"
#include "ui/text_field.h"

#include <QScrollBar>
#include <QTimer>

namespace {
// Keys closer together than this are typing, which the preview follows without animating.
constexpr int typingPauseMs = 400;
// One step towards a place not laid out yet: well within a frame.
constexpr int approachStepMs = 8;
} // namespace

ScrollSync::ScrollSync(TextField *editor, PreviewPane *preview)
    : QObject(editor), m_editor(editor), m_preview(preview), m_typingPause(new QTimer(this))
{
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(typingPauseMs);
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, &ScrollSync::noteTyping);
    connect(m_editor->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ScrollSync::followTopLine);
    connect(m_editor, &TextField::cursorPositionChanged, this, &ScrollSync::followCaret);
}

void ScrollSync::noteTyping()
{
    m_typingPause->start();
}

void ScrollSync::followTopLine()
{
    const TextField::TopLine top = m_editor->topLine();
    bringToHeight(top.offset, top.top);
}

void ScrollSync::followCaret()
{
    const qsizetype offset = m_editor->textSelection().extentOffset;
    const std::optional<qsizetype> element = m_preview->elementOfOffset(offset);
    if (element == m_caretElement)
        return;
    m_caretElement = element;
    bringToHeight(offset, m_editor->cursorRect().top());
}

// The latest wish wins; it is met on a later turn of the event loop, when the keys and edits of
// this one are done.
void ScrollSync::bringToHeight(qsizetype offset, qreal editorY)
{
    const bool waiting = m_target.has_value();
    m_target = Target{offset, editorY, !m_typingPause->isActive()};
    if (!waiting)
        QTimer::singleShot(0, this, &ScrollSync::approach);
}

// A place far down may not be written or laid out yet: the preview is brought there a step at a
// time, each short enough to keep the keys answering, and scrolled once it is.
void ScrollSync::approach()
{
    if (!m_target)
        return;
    if (const auto place = m_preview->laidOutPlaceOfOffset(m_target->offset)) {
        m_preview->scrollPreviewTo(place->y - m_target->editorY, m_target->animated);
        m_target.reset();
        return;
    }
    if (!m_preview->elementOfOffset(m_target->offset)) {
        m_target.reset();
        return;
    }
    m_preview->prepareOffset(m_target->offset, approachStepMs);
    QTimer::singleShot(0, this, &ScrollSync::approach);
}
