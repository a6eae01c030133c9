#pragma once

#include <QSize>
#include <QWidget>

class Workspace;
class QWidget;

// The home screen: the workspace kept at least 1000 × 600, centred; what does not fit in a
// smaller window is cut off equally on both sides.
class AppWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize minimumContentSize{1000, 600};

    explicit AppWindow(QWidget *parent = nullptr);

    [[nodiscard]] Workspace *workspace() const { return m_content; }
    // Where the workspace goes inside an area of `offered` size.
    [[nodiscard]] static QRect contentGeometry(QSize offered);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_surface;
    Workspace *m_content;
};
