/*
 * Keeps pages in a QStackedWidget in the order they were opened, so index 0 is the home page and
 * the last index the top one. push() and pop() work at that end, and of() finds the stack by
 * climbing from a widget's parent.
 */
#include "ui/page_stack.h"

PageStack::PageStack(QWidget *home, QWidget *parent) : QStackedWidget(parent)
{
    addWidget(home);
}

void PageStack::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
    emit pushed(page);
}

void PageStack::pop()
{
    if (count() <= 1)
        return;
    QWidget *top = widget(count() - 1);
    removeWidget(top);
    setCurrentIndex(count() - 1);
    // The pop may come from a handler inside the page itself.
    top->deleteLater();
    emit popped();
}

PageStack *PageStack::of(const QWidget *widget)
{
    for (QWidget *ancestor = widget ? widget->parentWidget() : nullptr; ancestor;
         ancestor = ancestor->parentWidget()) {
        if (auto *stack = qobject_cast<PageStack *>(ancestor))
            return stack;
    }
    return nullptr;
}
