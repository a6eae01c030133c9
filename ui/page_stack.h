#pragma once

#include <QStackedWidget>

// Pages opened on top of one another; only the top one shows. The bottom page (the home screen)
// lives as long as the stack; a popped page is deleted, the page below keeps its state.
class PageStack : public QStackedWidget
{
    Q_OBJECT

public:
    explicit PageStack(QWidget *home, QWidget *parent = nullptr);

    // Shows `page` on top and takes ownership of it.
    void push(QWidget *page);
    // Closes the top page; the home page is never popped.
    void pop();
    [[nodiscard]] int depth() const { return count(); }

    // The stack that `widget` lives in, or nullptr.
    [[nodiscard]] static PageStack *of(const QWidget *widget);

signals:
    void pushed(QWidget *page);
    void popped();
};
