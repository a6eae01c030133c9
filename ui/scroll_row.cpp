/*
 * Scrolls one content widget sideways, by wheel or by an arrow at each end, with both scroll bars
 * hidden. Wheel and arrows go through scrollBy(), which moves the hidden horizontal bar; the bar's
 * signals then call updateArrows(). Resizing the row or the content calls it too, as either can
 * change whether the content fits.
 */
#include "ui/scroll_row.h"

#include "ui/icons.h"

#include <QEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

namespace {
constexpr int arrowWidth = 20;
// One click moves by about three toolbar entries.
constexpr int arrowStep = 132;
} // namespace

ScrollRow::ScrollRow(int height, QWidget *content, QWidget *parent)
    : QScrollArea(parent), m_backArrow(makeArrow(QChar(char16_t(Icons::Glyph::chevronLeft)), -1)),
      m_forwardArrow(makeArrow(QChar(char16_t(Icons::Glyph::chevronRight)), 1))
{
    setFixedHeight(height);
    setFrameShape(QFrame::NoFrame);
    // A click on the row must leave the keyboard where it was.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps its own width instead of being fitted to the row, which is what lets it
    // overflow.
    setWidgetResizable(false);
    setWidget(content);
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    viewport()->setAutoFillBackground(false);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &ScrollRow::updateArrows);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &ScrollRow::updateArrows);
    updateArrows();
}

QToolButton *ScrollRow::makeArrow(QChar glyph, int direction)
{
    // The parent is the row and not its viewport, so the arrow stays in place while the content
    // moves.
    auto *arrow = new QToolButton(this);
    arrow->setObjectName(direction < 0 ? QStringLiteral("scroll_back_arrow")
                                       : QStringLiteral("scroll_forward_arrow"));
    arrow->setIcon(Icons::icon(Icons::Glyph(glyph.unicode())));
    arrow->setIconSize(QSize(arrowWidth, arrowWidth));
    arrow->setAutoRaise(true);
    arrow->setFocusPolicy(Qt::NoFocus);
    // Holding the button down repeats clicked, and with it the scroll step.
    arrow->setAutoRepeat(true);
    arrow->hide();
    connect(arrow, &QToolButton::clicked, this,
            [this, direction] { scrollBy(direction * arrowStep); });
    return arrow;
}

void ScrollRow::scrollBy(int delta)
{
    // The bar limits the value to its range, so a step beyond either end stops there.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + delta);
}

void ScrollRow::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // A sideways delta wins over a vertical one. The sign is turned: a wheel notch down reports
    // -120 and scrolls the row forward by 120.
    scrollBy(-(delta.x() != 0 ? delta.x() : delta.y()));
    event->accept();
}

void ScrollRow::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    updateArrows();
}

bool ScrollRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::Resize)
        updateArrows();
    return QScrollArea::eventFilter(watched, event);
}

// While the content overflows, the arrows take a strip at each end and the content scrolls between
// them; otherwise the whole row is the content's.
void ScrollRow::updateArrows()
{
    // The width compared is the row's, not the viewport's, which the arrows narrow by 40. Content
    // of 390 in a row of 400 fits, but against a viewport of 360 it would keep the arrows up once
    // they were shown.
    const bool overflows = widget() && widget()->width() > width();
    const int margin = overflows ? arrowWidth : 0;
    // New margins resize the viewport, which can change the bar's range and lead back here;
    // setting them only when they differ ends that loop.
    if (viewportMargins() != QMargins(margin, 0, margin, 0))
        setViewportMargins(margin, 0, margin, 0);
    m_backArrow->setVisible(overflows);
    m_forwardArrow->setVisible(overflows);
    m_backArrow->setGeometry(0, 0, arrowWidth, height());
    m_forwardArrow->setGeometry(width() - arrowWidth, 0, arrowWidth, height());
    const QScrollBar *bar = horizontalScrollBar();
    // An arrow with nothing left to scroll to on its side stays in place but is disabled.
    m_backArrow->setEnabled(bar->value() > bar->minimum());
    m_forwardArrow->setEnabled(bar->value() < bar->maximum());
}
