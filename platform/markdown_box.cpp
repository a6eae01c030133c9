/*
 * Finds the box around a text block, and from there the box's end and its outer boxes, using
 * numbers kept on the blocks themselves. A block's user state tells how many blocks back its box
 * opens. An opening block carries the inset property, and its own user state leads to the next box
 * out. `close` must have run on an opening block before `closing` can find the end.
 */
#include "markdown_box.h"

#include "markdown_format_properties.h"

#include <QTextDocument>

namespace {

QTextBlock blockBefore(const QTextBlock &block, int distance)
{
    return block.document()->findBlockByNumber(block.blockNumber() - distance);
}

} // namespace

MarkdownBox MarkdownBox::around(const QTextBlock &block)
{
    if (!block.isValid())
        return {};
    if (opens(block))
        return MarkdownBox(block);
    const int distance = block.userState();
    // Qt gives -1 for a block whose state was never set, so such a block counts as outside.
    if (distance <= 0)
        return {};
    const QTextBlock opening = blockBefore(block, distance);
    return opens(opening) ? MarkdownBox(opening) : MarkdownBox();
}

void MarkdownBox::close(QTextBlock opening, const QTextBlock &closing)
{
    opening.setUserData(new MarkdownBoxState(closing.blockNumber() - opening.blockNumber()));
}

bool MarkdownBox::opens(const QTextBlock &block)
{
    return block.isValid() && block.blockFormat().hasProperty(MarkdownProperty::boxInset);
}

QTextBlock MarkdownBox::closing() const
{
    const MarkdownBoxState *boxState = state();
    if (!boxState)
        return {};
    // With the opening at block 10 and the end at 14, `close` passes on 4, and 10 + 4 finds 14
    // again.
    return m_opening.document()->findBlockByNumber(m_opening.blockNumber() + boxState->blockCount);
}

MarkdownBox MarkdownBox::outer() const
{
    const int distance = m_opening.userState();
    if (distance <= 0)
        return {};
    const QTextBlock opening = blockBefore(m_opening, distance);
    return opens(opening) ? MarkdownBox(opening) : MarkdownBox();
}

int MarkdownBox::depth() const
{
    int depth = 0;
    for (MarkdownBox box = *this; box.isValid(); box = box.outer())
        ++depth;
    return depth;
}

bool MarkdownBox::holdsCode() const
{
    return format().boolProperty(MarkdownProperty::codeBox);
}

qreal MarkdownBox::left() const
{
    return format().doubleProperty(MarkdownProperty::boxLeft);
}

qreal MarkdownBox::inset() const
{
    return format().doubleProperty(MarkdownProperty::boxInset);
}

MarkdownBoxState *MarkdownBox::state() const
{
    return static_cast<MarkdownBoxState *>(m_opening.userData());
}
