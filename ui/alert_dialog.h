#pragma once

#include <QDialog>
#include <QList>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// A modal alert over its window: a title, optional content and a row of plain actions. A click
// outside does nothing; Esc acts as the first action, which is always the cancelling one.
class AlertDialog : public QDialog
{
    Q_OBJECT

public:
    AlertDialog(const QString &title, QWidget *parent);

    void setContent(QWidget *content);
    // Adds an action button; a click closes the dialog first, then emits actionChosen(index).
    QPushButton *addAction(const QString &text);

    // Closes the dialog and emits actionChosen(index), as a click on that action does; only the
    // first choice counts.
    void choose(int index);

signals:
    void actionChosen(int index);

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QHBoxLayout *m_actions;
    QList<QPushButton *> m_buttons;
    bool m_chosen = false;
};
