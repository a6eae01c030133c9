#pragma once

#include "markdown/outline.h"

#include <QFrame>

#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The post's headings in a list over the editor, indented by level: typing filters them, Up,
// Down and Enter or a click choose one, Esc closes the list. The heading that holds the caret is
// marked when it opens.
class OutlinePopup : public QFrame
{
    Q_OBJECT

public:
    explicit OutlinePopup(QWidget *parent);

    // Shows `headings` over the parent, the last one at or before `caretOffset` marked and chosen,
    // with the keyboard in an empty filter.
    void open(const std::vector<OutlineHeading> &headings, qsizetype caretOffset);

    [[nodiscard]] QLineEdit *filterField() const { return m_filter; }
    [[nodiscard]] QListWidget *list() const { return m_list; }

signals:
    // A heading was chosen: where its line starts in the text. The list is closed by then.
    void headingChosen(qsizetype offset);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill(const std::vector<OutlineHeading> &headings, qsizetype caretOffset);
    void placeOverParent();
    void filter(const QString &text);
    void moveChoice(int step);
    void choose(const QListWidgetItem *item);
    void closeList();

    QLineEdit *m_filter;
    QListWidget *m_list;
    std::vector<OutlineHeading> m_headings; // those the list shows
    int m_markedRow = -1;
};
