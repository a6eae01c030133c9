#pragma once

#include <QObject>

class QTextEdit;

// Links in a preview: Ctrl+click opens a web address in the system's browser (a plain click
// still does nothing), and the pointer over a link shows its address as a tooltip.
class PreviewLinkClicks : public QObject
{
    Q_OBJECT

public:
    // Watches `view`'s viewport for as long as the view lives.
    explicit PreviewLinkClicks(QTextEdit *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool openLinkAt(const QPoint &point);
    bool showAddressAt(const QPoint &point, const QPoint &globalPoint);

    QTextEdit *m_view;
    // Kept apart from the view: while the view is taken down, its viewport still hears events,
    // and the view can no longer be asked for it.
    QWidget *m_viewport;
};
