/*
 * Shows its content at the content's own width and turns wheel movement in either direction into
 * sideways scrolling.
 */
#include "scroll_row.h"

#include <QScrollBar>
#include <QWheelEvent>

ScrollRow::ScrollRow(int height, QWidget *content, QWidget *parent) : QScrollArea(parent)
{
    setFixedHeight(height);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(content);
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void ScrollRow::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // Sideways movement wins over vertical. A delta of -120 moves the content on by 120, within
    // the scroll bar's range.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
    event->accept();
}
