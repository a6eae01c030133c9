#pragma once

#include <QWidget>

class QAction;
class QHBoxLayout;
class QLabel;
class QToolButton;

// The bar at the top of a page opened on the stack: a back arrow that closes the page, and the
// title in white on the primary colour.
class AppBar : public QWidget
{
    Q_OBJECT

public:
    explicit AppBar(const QString &title, QWidget *parent = nullptr);

    [[nodiscard]] QToolButton *backButton() const { return m_back; }
    // Puts a button for `action` at the bar's trailing end, in white on the primary colour.
    QToolButton *addTrailingAction(QAction *action);
    [[nodiscard]] QString title() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void closePage();

    QToolButton *m_back;
    QLabel *m_title;
    QHBoxLayout *m_layout;
};
