/*
 * Runs one reusable label through hold, fade and hide: the timer starts the opacity animation, and
 * the animation's end hides the label. A new message may cut in at any stage and starts the cycle
 * over. An event filter on the window keeps the label placed and on top, and starts the hold once
 * a waiting window shows.
 */
#include "ui/toast.h"

#include "base/report_unhandled.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>

namespace {
constexpr int holdMilliseconds = 2000;
constexpr int fadeMilliseconds = 350;
constexpr int bottomMargin = 50;
} // namespace

Toast::Toast(QWidget *window)
    : QLabel(window), m_holdTimer(new QTimer(this)), m_opacity(new QGraphicsOpacityEffect(this)),
      m_fade(new QPropertyAnimation(m_opacity, "opacity", this))
{
    setObjectName(QStringLiteral("toast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("QLabel#toast { background: rgba(0, 0, 0, 190); color: white;"
                                 " border-radius: 6px; padding: 10px 16px; }"));
    setGraphicsEffect(m_opacity);
    hide();

    m_holdTimer->setSingleShot(true);
    m_holdTimer->setInterval(holdMilliseconds);
    connect(m_holdTimer, &QTimer::timeout, this, [this] {
        m_fade->setDuration(fadeMilliseconds);
        m_fade->setStartValue(1.0);
        m_fade->setEndValue(0.0);
        m_fade->start();
    });
    connect(m_fade, &QPropertyAnimation::finished, this, &QWidget::hide);
    window->installEventFilter(this);
}

void Toast::showMessage(const QString &message)
{
    // A stopped fade does not emit finished, so the old message's fade can't hide the new one. It
    // may leave the label half transparent, hence the reset to 1.0.
    m_fade->stop();
    m_opacity->setOpacity(1.0);
    setText(message);
    place();
    // Qualified because the static show() of this class hides the inherited one.
    QLabel::show();
    raise();
    // A message given before its window shows is held from when it does, so it is seen.
    if (parentWidget()->isVisible())
        m_holdTimer->start();
    else
        m_holdTimer->stop();
}

void Toast::show(const QWidget *widget, const QString &message)
{
    Toast *toast = widget ? widget->window()->findChild<Toast *>(QStringLiteral("toast")) : nullptr;
    if (!toast) {
        reportUnhandled(QStringLiteral("no toast overlay for message: ") + message);
        return;
    }
    toast->showMessage(message);
}

// Followed while a message is up, shown or waiting for its window to show.
bool Toast::eventFilter(QObject *watched, QEvent *event)
{
    // isHidden() is false for a label already told to show inside a window not yet visible, so a
    // waiting message still gets past this test.
    if (watched != parent() || isHidden())
        return QLabel::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        place();
        break;
    case QEvent::ChildAdded:
        raise();
        break;
    case QEvent::Show:
        // A hold or fade already under way is left to finish, not begun again.
        if (!m_holdTimer->isActive() && m_fade->state() != QAbstractAnimation::Running)
            m_holdTimer->start();
        break;
    default:
        break;
    }
    return QLabel::eventFilter(watched, event);
}

void Toast::place()
{
    const QWidget *window = parentWidget();
    // Leaves 40 px on each side, but never caps below 120: a 400 px window allows 320, a 150 px
    // one 120. The size must be settled before the move, which centres by it.
    const int maxWidth = qMax(120, window->width() - 80);
    setMaximumWidth(maxWidth);
    adjustSize();
    move((window->width() - width()) / 2, window->height() - height() - bottomMargin);
}
