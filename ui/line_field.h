#pragma once

#include "ui/text_holder.h"

#include <QIcon>
#include <QWidget>

class QLabel;
class TextBinding;
class QLineEdit;

// A single-line field bound to a TextHolder, in the underlined look: an optional label that sits
// inside the empty, unfocused field and floats above it otherwise, a hint shown inside the empty
// focused field, and an optional leading icon.
class LineField : public QWidget
{
    Q_OBJECT

public:
    // Shows `holder` and edits it; the field stays usable, unbound, should the holder go first.
    explicit LineField(TextHolder *holder, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setHint(const QString &hint);
    void setLeadingIcon(const QIcon &icon);
    // Without decoration the field is a plain line edit, as in dialogs.
    void setUnderlined(bool underlined);

    [[nodiscard]] QLineEdit *lineEdit() const { return m_edit; }
    [[nodiscard]] QLabel *floatingLabel() const { return m_floatingLabel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void publishToHolder();
    void showHolderValue(const TextEditingValue &value);
    void updateDecoration();

    TextBinding *m_binding;
    QLabel *m_floatingLabel;
    QLineEdit *m_edit;
    QString m_label;
    QString m_hint;
    bool m_underlined = false;
};
