#include "scroll_sync.h"

#include "desktop/markdown_widget.h"
#include "platform/text_field.h"

#include <QScrollBar>
#include <QTextBlock>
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
    const QTextBlock top = m_editor->firstVisibleBlock();
    if (!top.isValid())
        return;
    const qreal y = m_editor->blockBoundingGeometry(top).translated(m_editor->contentOffset()).top();
    bringToHeight(top.position(), y);
}

void ScrollSync::followCaret()
{
    const qsizetype offset = m_editor->textCursor().position();
    const auto block = m_preview->verticalExtentOfOffset(offset);
    const std::optional<qreal> blockTop =
        block ? std::optional<qreal>(block->first) : std::optional<qreal>();
    if (blockTop == m_caretBlockTop)
        return;
    m_caretBlockTop = blockTop;
    bringToHeight(offset, m_editor->cursorRect().top());
}

void ScrollSync::bringToHeight(qsizetype offset, qreal editorY)
{
    const std::optional<qreal> y = m_preview->heightOfOffset(offset);
    if (!y)
        return;
    m_preview->scrollPreviewTo(*y - editorY, !m_typingPause->isActive());
}
