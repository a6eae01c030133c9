/*
 * Finds boxes by block number: an inset property marks an opening block, and a block's user state
 * says how many blocks back its box opens. On an opening block that distance leads to the
 * enclosing box instead, so going outwards repeats one look-up per level.
 */
#include "markdown/box_format.h"

#include "markdown/format_properties.h"

#include <QTextDocument>

namespace {

QTextBlock blockBefore(const QTextBlock &block, int distance)
{
    return block.document()->findBlockByNumber(block.blockNumber() - distance);
}

} // namespace

BoxFormat BoxFormat::around(const QTextBlock &block)
{
    if (!block.isValid())
        return {};
    // Must come before the user state is read, which for an opening block would lead to the outer
    // box.
    if (opens(block))
        return BoxFormat(block);
    const int distance = block.userState();
    // Qt returns -1 for a user state never set.
    if (distance <= 0)
        return {};
    const QTextBlock opening = blockBefore(block, distance);
    return opens(opening) ? BoxFormat(opening) : BoxFormat();
}

void BoxFormat::close(QTextBlock opening, const QTextBlock &closing)
{
    // The block owns this state and deletes any earlier one; opening 4 and closing 7 store 3,
    // which closing() adds back.
    opening.setUserData(new BoxFormatState(closing.blockNumber() - opening.blockNumber()));
}

bool BoxFormat::opens(const QTextBlock &block)
{
    return block.isValid() && block.blockFormat().hasProperty(MarkdownProperty::boxInset);
}

QTextBlock BoxFormat::closing() const
{
    const BoxFormatState *boxState = state();
    if (!boxState)
        return {};
    return m_opening.document()->findBlockByNumber(m_opening.blockNumber() + boxState->blockCount);
}

BoxFormat BoxFormat::outer() const
{
    const int distance = m_opening.userState();
    if (distance <= 0)
        return {};
    const QTextBlock opening = blockBefore(m_opening, distance);
    return opens(opening) ? BoxFormat(opening) : BoxFormat();
}

int BoxFormat::depth() const
{
    int depth = 0;
    for (BoxFormat box = *this; box.isValid(); box = box.outer())
        ++depth;
    return depth;
}

bool BoxFormat::holdsCode() const
{
    return format().boolProperty(MarkdownProperty::codeBox);
}

qreal BoxFormat::left() const
{
    return format().doubleProperty(MarkdownProperty::boxLeft);
}

qreal BoxFormat::inset() const
{
    return format().doubleProperty(MarkdownProperty::boxInset);
}

BoxFormatState *BoxFormat::state() const
{
    // The cast is unchecked, so an opening block may carry no other kind of user data.
    return static_cast<BoxFormatState *>(m_opening.userData());
}
