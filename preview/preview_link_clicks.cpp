/*
 * Takes events off the view's viewport before the view sees them: a Ctrl press or a tooltip
 * request looks up the anchor under the pointer and is consumed only if there is one.
 */
#include "preview/preview_link_clicks.h"

#include "ui/link_opener.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QTextEdit>
#include <QToolTip>

PreviewLinkClicks::PreviewLinkClicks(QTextEdit *view)
    : QObject(view), m_view(view), m_viewport(view->viewport())
{
    // Mouse and tooltip events of a scroll area go to its viewport, so a filter on the view itself
    // would miss them.
    m_viewport->installEventFilter(this);
}

bool PreviewLinkClicks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewport)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        // Other modifiers may be held too: Ctrl+Shift+click also counts.
        if (press->button() == Qt::LeftButton && (press->modifiers() & Qt::ControlModifier))
            return openLinkAt(press->position().toPoint());
    }
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        return showAddressAt(help->pos(), help->globalPos());
    }
    return false;
}

bool PreviewLinkClicks::openLinkAt(const QPoint &point)
{
    const QString address = m_view->anchorAt(point);
    if (address.isEmpty())
        return false;
    LinkOpener::open(address);
    return true;
}

bool PreviewLinkClicks::showAddressAt(const QPoint &point, const QPoint &globalPoint)
{
    const QString address = m_view->anchorAt(point);
    if (address.isEmpty()) {
        // Takes down the address of a link the pointer has just left.
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(globalPoint, address, m_view->viewport());
    return true;
}
