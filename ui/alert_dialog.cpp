/*
 * Builds a modal dialog in one vertical layout: title first, optional content under it, a row of
 * buttons last. Button clicks and reject() meet in choose(), the first with the index the button
 * was added under, the second with 0, so the cancelling action has to be added first. choose()
 * closes the dialog with a result code and then emits the index.
 */
#include "ui/alert_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AlertDialog::AlertDialog(const QString &title, QWidget *parent)
    : QDialog(parent), m_layout(new QVBoxLayout(this)), m_actions(new QHBoxLayout)
{
    setModal(true);
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(280);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("dialog_title"));
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::DemiBold);
    titleLabel->setFont(titleFont);
    titleLabel->setAlignment(Qt::AlignCenter);

    m_layout->setContentsMargins(20, 20, 20, 12);
    m_layout->setSpacing(14);
    m_layout->addWidget(titleLabel);
    m_actions->setSpacing(8);
    m_layout->addLayout(m_actions);
}

void AlertDialog::setContent(QWidget *content)
{
    content->setParent(this);
    // Index 1 lies between the title and the action row, both of which the constructor has already
    // added.
    m_layout->insertWidget(1, content);
}

QPushButton *AlertDialog::addAction(const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setDefault(false);
    const int index = int(m_buttons.size());
    connect(button, &QPushButton::clicked, this, [this, index] { choose(index); });
    m_buttons.append(button);
    m_actions->addWidget(button, 1);
    return button;
}

// The dialog asks for an answer now: the keyboard goes to it, whatever the window manager's habit
// with new windows.
void AlertDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    activateWindow();
}

void AlertDialog::reject()
{
    choose(0);
}

void AlertDialog::choose(int index)
{
    if (m_chosen)
        return;
    // Set before done(), whose own signals may run handlers that call choose() again; such a call
    // then returns at once.
    m_chosen = true;
    QDialog::done(index == 0 ? Rejected : Accepted);
    emit actionChosen(index);
}
