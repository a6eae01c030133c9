#pragma once

#include <QScrollArea>

// A fixed-height row that scrolls sideways when its content is wider than the row. There is no
// scroll bar to eat into the height; the wheel scrolls it instead.
class ScrollRow : public QScrollArea
{
    Q_OBJECT

public:
    ScrollRow(int height, QWidget *content, QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
