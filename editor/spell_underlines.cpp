/*
 * Paints waves at places worked out afresh on each paint, from the checker's marks and the field's
 * text layout. Repaints come from two sides: changed marks, narrowed to the shown lines by
 * updateBetween, and the field's own update requests. paintEvent then goes through the visible
 * blocks, drawBlock cuts each mark into pieces per layout line, and drawWave strokes them. The
 * event filter keeps this widget's geometry equal to the viewport's, which lets cursorRect's
 * viewport coordinates serve here unchanged.
 */
#include "editor/spell_underlines.h"

#include "editor/spell_checker.h"
#include "ui/text_field.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// One full rise and fall; the height is measured from the middle to either side, so a wave is 3
// pixels tall.
constexpr qreal waveLength = 4;
constexpr qreal waveHeight = 1.5;
// Below a line's box the wave may reach this far.
constexpr int waveRoom = 4;

} // namespace

SpellUnderlines::SpellUnderlines(TextField *field, SpellChecker *checker)
    : QWidget(field), m_field(field), m_checker(checker)
{
    setObjectName(QStringLiteral("spell_underlines"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // A sibling of the viewport, not its child: the viewport moves its children when it scrolls.
    field->viewport()->installEventFilter(this);
    connect(checker, &SpellChecker::marksChanged, this, &SpellUnderlines::updateBetween);
    // What the field paints again, the marks over it are painted again with.
    connect(field, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        // A scroll moves every wave, not just those in the strip the field exposes, so the whole
        // widget is painted again.
        if (dy != 0)
            update();
        else
            update(rect);
    });
    // The filter hears of later changes alone; the first geometry has to be taken here.
    followViewport();
    show();
}

bool SpellUnderlines::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        followViewport();
    return QWidget::eventFilter(watched, event);
}

void SpellUnderlines::followViewport()
{
    setGeometry(m_field->viewport()->geometry());
    raise();
}

// Only the lines shown between the two positions are painted again, with the text under them.
void SpellUnderlines::updateBetween(int from, int to)
{
    const QList<QTextBlock> shown = m_checker->visibleBlocks();
    if (shown.isEmpty())
        return;
    const int firstShown = shown.first().position();
    // A block's length counts its closing separator: one at position 10 with length 6 ends its
    // text at 15.
    const int lastShown = shown.last().position() + shown.last().length() - 1;
    if (to < firstShown || from > lastShown)
        return;
    QTextCursor start(shown.first());
    start.setPosition(qMax(from, firstShown));
    QTextCursor end(start);
    end.setPosition(qMin(to, lastShown));
    // The strip spans the full width because a range may run over several lines. QRect's bottom is
    // inclusive, hence the 1 added to the height below.
    const int top = qMax(0, m_field->cursorRect(start).top());
    const int bottom = qMin(height(), m_field->cursorRect(end).bottom() + waveRoom);
    update(QRect(0, top, width(), bottom - top + 1));
}

void SpellUnderlines::paintEvent(QPaintEvent *)
{
    if (!m_checker->isOn())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1));
    for (const QTextBlock &block : m_checker->visibleBlocks())
        drawBlock(painter, block);
}

// The field places a block's layout; the caret's rectangle at the block's start tells where.
void SpellUnderlines::drawBlock(QPainter &painter, const QTextBlock &block)
{
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return;
    const QTextLine first = layout->lineAt(0);
    const QRect start = m_field->cursorRect(QTextCursor(block));
    // Taking the first line's own offsets from the caret's place gives the layout's origin, which
    // then holds for every wrapped line of the block.
    const QPointF origin(start.left() - first.cursorToX(0), start.top() - first.y());
    for (const auto &mark : m_checker->misspeltIn(block)) {
        const int end = mark.start + mark.length;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int lineEnd = line.textStart() + line.textLength();
            if (line.textStart() >= end || lineEnd <= mark.start)
                continue;
            const qreal left = line.cursorToX(qMax(mark.start, line.textStart()));
            const qreal right = line.cursorToX(qMin(end, lineEnd));
            const qreal y = line.y() + line.ascent() + line.descent() / 2 + 1;
            drawWave(painter, origin.x() + left, origin.x() + right, origin.y() + y);
        }
    }
}

void SpellUnderlines::drawWave(QPainter &painter, qreal left, qreal right, qreal y)
{
    QPainterPath wave(QPointF(left, y));
    bool up = true;
    for (qreal x = left; x < right; x += waveLength / 2) {
        // The last stroke is cut at the word's end: from 0 to 5 the points fall at 2, 4 and 5.
        wave.lineTo(qMin(x + waveLength / 2, right), y + (up ? -waveHeight : waveHeight));
        up = !up;
    }
    painter.drawPath(wave);
}
