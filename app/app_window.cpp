#include "app/app_window.h"

#include "app/workspace.h"
#include "ui/theme.h"

#include <QVBoxLayout>

AppWindow::AppWindow(QWidget *parent)
    : QWidget(parent), m_surface(new QWidget(this)), m_content(new Workspace(m_surface))
{
    // Child widgets are clipped to their parent, which gives the hard-edged cut for free.
    m_surface->setObjectName(QStringLiteral("home_surface"));
    // The palette's window colour is the look's canvas.
    m_surface->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(m_surface);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    // The window may be made smaller than the workspace; the workspace is cut, not squeezed.
    setMinimumSize(0, 0);
}

QRect AppWindow::contentGeometry(QSize offered)
{
    const QSize size = offered.expandedTo(minimumContentSize);
    return QRect(
        QPoint((offered.width() - size.width()) / 2, (offered.height() - size.height()) / 2), size);
}

void AppWindow::resizeEvent(QResizeEvent *)
{
    m_surface->setGeometry(contentGeometry(size()));
}
