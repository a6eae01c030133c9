/*
 * Lays out a back button, a title and optional trailing buttons in a bar of fixed height, and
 * paints the bar's background itself. The arrow and the Esc shortcut both end in closePage(),
 * which looks for the PageStack among the bar's ancestors at that moment and pops it. The bar
 * stores no pointer to the stack, so it can be built before its page is pushed.
 */
#include "ui/app_bar.h"

#include "ui/icons.h"
#include "ui/page_stack.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>

AppBar::AppBar(const QString &title, QWidget *parent)
    : QWidget(parent), m_back(new QToolButton(this)), m_title(new QLabel(title, this))
{
    setFixedHeight(56);
    m_back->setObjectName(QStringLiteral("back_button"));
    m_back->setIcon(Icons::icon(Icons::Glyph::arrowBack, Qt::white));
    m_back->setIconSize(QSize(24, 24));
    m_back->setAutoRaise(true);
    m_back->setFixedSize(48, 48);
    // A round ink on the primary colour, never the style's raised white button.
    m_back->setFocusPolicy(Qt::NoFocus);
    // The radius of 24 is half the button's fixed side of 48, which makes the hover and pressed
    // backgrounds full circles.
    m_back->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; border-radius: 24px; }"
                       "QToolButton:hover { background: rgba(255, 255, 255, 40); }"
                       "QToolButton:pressed { background: rgba(255, 255, 255, 80); }"));
    m_back->setToolTip(QStringLiteral("返回 (Esc)"));
    connect(m_back, &QToolButton::clicked, this, &AppBar::closePage);
    // Esc closes the page like the arrow; only the top page's bar is visible, so only it answers.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With the window as its context, the shortcut answers wherever in this window the focus is;
    // the bar's own buttons never take it.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &AppBar::closePage);

    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(titlePalette);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(4, 4, 16, 4);
    m_layout->setSpacing(20);
    m_layout->addWidget(m_back);
    // The stretch gives the title the spare width, which pushes buttons added later to the far
    // end.
    m_layout->addWidget(m_title, 1);
}

QToolButton *AppBar::addTrailingAction(QAction *action)
{
    auto *button = new QToolButton(this);
    // The button takes its text, icon and enabled state from the action, so disabling the action
    // also brings in the disabled colour below.
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(20, 20));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; background: transparent; color: white; border-radius: 4px;"
        " padding: 6px 10px; font-size: 15px; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 40); }"
        "QToolButton:pressed { background: rgba(255, 255, 255, 80); }"
        "QToolButton:disabled { color: rgba(255, 255, 255, 110); }"));
    m_layout->addWidget(button);
    return button;
}

QString AppBar::title() const
{
    return m_title->text();
}

void AppBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is read at each paint, so a repaint is enough to show a new look.
    painter.fillRect(rect(), QColor::fromRgba(Theme::colours().appBar));
}

void AppBar::closePage()
{
    // A bar outside a stack finds none and does nothing.
    if (PageStack *stack = PageStack::of(this))
        stack->pop();
}
