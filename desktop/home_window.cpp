#include "home_window.h"

#include "desktop/content_view.h"
#include "platform/theme.h"

#include <QVBoxLayout>

HomeWindow::HomeWindow(QWidget *parent)
    : QWidget(parent), m_surface(new QWidget(this)), m_content(new ContentView(m_surface))
{
    // Child widgets are clipped to their parent, which gives the hard-edged cut for free.
    m_surface->setObjectName(QStringLiteral("home_surface"));
    m_surface->setAutoFillBackground(true);
    QPalette palette = m_surface->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(Theme::canvasRgb));
    m_surface->setPalette(palette);
    auto *layout = new QVBoxLayout(m_surface);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    // The window may be made smaller than the workspace; the workspace is cut, not squeezed.
    setMinimumSize(0, 0);
}

QRect HomeWindow::contentGeometry(QSize offered)
{
    const QSize size = offered.expandedTo(minimumContentSize);
    return QRect(
        QPoint((offered.width() - size.width()) / 2, (offered.height() - size.height()) / 2), size);
}

void HomeWindow::resizeEvent(QResizeEvent *)
{
    m_surface->setGeometry(contentGeometry(size()));
}
