#pragma once

#include <QLabel>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;

// A short message floating above every page of its window: shown for about two seconds, then
// faded out. A new message replaces the one showing.
class Toast : public QLabel
{
    Q_OBJECT

public:
    // Installs the overlay over `window`; one per window.
    explicit Toast(QWidget *window);

    void showMessage(const QString &message);

    // Shows `message` in the overlay of the window that `widget` belongs to.
    static void show(const QWidget *widget, const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QTimer *m_holdTimer;
    QGraphicsOpacityEffect *m_opacity;
    QPropertyAnimation *m_fade;
};
