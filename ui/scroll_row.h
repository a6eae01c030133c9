#pragma once

#include <QScrollArea>

class QToolButton;

// A fixed-height row that scrolls sideways when its content is wider than the row. There is no
// scroll bar to eat into the height: the wheel scrolls it, and while the content overflows, small
// arrows at both ends scroll it with the mouse alone.
class ScrollRow : public QScrollArea
{
    Q_OBJECT

public:
    ScrollRow(int height, QWidget *content, QWidget *parent = nullptr);

    [[nodiscard]] QToolButton *backArrow() const { return m_backArrow; }
    [[nodiscard]] QToolButton *forwardArrow() const { return m_forwardArrow; }

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *makeArrow(QChar glyph, int direction);
    void scrollBy(int delta);
    void updateArrows();

    QToolButton *m_backArrow;
    QToolButton *m_forwardArrow;
};
