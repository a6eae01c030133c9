/*
 * Keeps the preview level with the editor. Scrolling the editor follows its top line and moving
 * the caret follows the caret; both end in bringToHeight, which looks up where the preview draws
 * that offset. A timer restarted by each document change tells typing from other moves.
 */
#include "scroll_sync.h"

#include "desktop/markdown_widget.h"
#include "platform/text_field.h"

#include <QScrollBar>
#include <QTimer>

namespace {
// Keys closer together than this are typing, which the preview follows without animating.
constexpr int typingPauseMs = 400;
} // namespace

ScrollSync::ScrollSync(TextField *editor, MarkdownWidget *preview)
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
    const qsizetype offset = m_editor->textCursor().position();
    const auto place = m_preview->placeOfOffset(offset);
    const std::optional<qsizetype> element =
        place ? std::optional<qsizetype>(place->elementStart) : std::nullopt;
    // Moves inside one element do not scroll the preview. Two empty values also compare equal, so
    // nothing happens while the caret stays outside any element.
    if (element == m_caretElement)
        return;
    m_caretElement = element;
    bringToHeight(offset, m_editor->cursorRect().top());
}

void ScrollSync::bringToHeight(qsizetype offset, qreal editorY)
{
    const auto place = m_preview->placeOfOffset(offset);
    if (!place)
        return;
    // With the place at y 500 and the editor line at 120, the preview scrolls to 380, which puts
    // both at the same height.
    m_preview->scrollPreviewTo(place->y - editorY, !m_typingPause->isActive());
}
