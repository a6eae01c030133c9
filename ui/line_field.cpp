/*
 * Keeps a line edit and a TextHolder in step through a TextBinding. User changes travel through
 * publishToHolder(), and the holder's values arrive in showHolderValue(); the first does nothing
 * while the binding is showing a value, so the two do not answer each other. Both finish in
 * updateDecoration(), which also runs on focus changes and picks the place of the label and the
 * hint.
 */
#include "ui/line_field.h"

#include "ui/look_watcher.h"
#include "ui/text_binding.h"
#include "ui/theme.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

LineField::LineField(TextHolder *holder, QWidget *parent)
    : QWidget(parent),
      m_binding(new TextBinding(holder, this,
                                [this](const TextEditingValue &value) { showHolderValue(value); })),
      m_floatingLabel(new QLabel(this)), m_edit(new QLineEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_floatingLabel);
    layout->addWidget(m_edit);
    QFont labelFont = m_floatingLabel->font();
    labelFont.setPixelSize(12);
    m_floatingLabel->setFont(labelFont);
    // The label's line stays reserved while it sits inside the field, so the field never jumps.
    QSizePolicy labelPolicy = m_floatingLabel->sizePolicy();
    labelPolicy.setRetainSizeWhenHidden(true);
    m_floatingLabel->setSizePolicy(labelPolicy);

    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textEdited, this, &LineField::publishToHolder);
    connect(m_edit, &QLineEdit::cursorPositionChanged, this, &LineField::publishToHolder);
    connect(m_edit, &QLineEdit::selectionChanged, this, &LineField::publishToHolder);
    // The callback given to the binding uses the edit and the label, so the first value is shown
    // once both are set up.
    m_binding->showHolderValue();
    updateDecoration();
    // The style sheet holds the accent colour as fixed text, so an underlined field has to build
    // it again for a new look.
    connect(&LookWatcher::instance(), &LookWatcher::lookApplied, this, [this] {
        if (m_underlined)
            setUnderlined(true);
    });
}

void LineField::setLabel(const QString &label)
{
    m_label = label;
    updateDecoration();
}

void LineField::setHint(const QString &hint)
{
    m_hint = hint;
    updateDecoration();
}

void LineField::setLeadingIcon(const QIcon &icon)
{
    m_edit->addAction(icon, QLineEdit::LeadingPosition);
}

void LineField::setUnderlined(bool underlined)
{
    if (!underlined) {
        m_underlined = false;
        m_edit->setStyleSheet({});
        return;
    }
    m_underlined = true;
    const QString primary = QColor::fromRgba(Theme::colours().accent).name();
    m_edit->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; border-bottom: 1px solid #8a8a8a;"
                       " background: transparent; padding: 4px 0px; }"
                       "QLineEdit:focus { border-bottom: 2px solid %1; }")
            .arg(primary));
}

bool LineField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateDecoration();
    // The filter just observes; the event goes on, and the edit still handles its focus change.
    return QWidget::eventFilter(watched, event);
}

void LineField::publishToHolder()
{
    // setText() and setSelection() in showHolderValue() move the cursor and so fire the connected
    // signals; without this check the holder could receive the new text with a selection not yet
    // applied.
    if (m_binding->isShowing())
        return;
    TextEditingValue value;
    value.text = m_edit->text();
    const int cursor = m_edit->cursorPosition();
    if (m_edit->hasSelectedText()) {
        const int start = m_edit->selectionStart();
        const int end = start + int(m_edit->selectedText().size());
        // The base is the end opposite the cursor: with 2 to 5 selected and the cursor at 2, the
        // selection is stored as 5 to 2, which keeps its direction.
        value.selection = {cursor == start ? end : start, cursor};
    } else {
        value.selection = TextSelection::collapsed(cursor);
    }
    m_binding->publish(std::move(value));
    updateDecoration();
}

void LineField::showHolderValue(const TextEditingValue &value)
{
    // setText() moves the cursor to the end and clears the undo history, so it is skipped when the
    // text already matches.
    if (m_edit->text() != value.text)
        m_edit->setText(value.text);
    // A backward selection gives a negative length, 5 to 2 becoming start 5 and length -3, and the
    // cursor lands at 2. A collapsed one has length 0 and merely places the cursor.
    if (value.selection.isValid())
        m_edit->setSelection(value.selection.baseOffset,
                             value.selection.extentOffset - value.selection.baseOffset);
    updateDecoration();
}

void LineField::updateDecoration()
{
    const bool labelInside = m_edit->text().isEmpty() && !m_edit->hasFocus();
    m_floatingLabel->setText(m_label);
    m_floatingLabel->setVisible(!m_label.isEmpty() && !labelInside);
    // Without a label the hint is used in both states. Qt shows a placeholder only in an empty
    // edit, so it may stay set while there is text.
    m_edit->setPlaceholderText(labelInside && !m_label.isEmpty() ? m_label : m_hint);
}
