#include "ui/text_holder.h"

TextHolder::TextHolder(QObject *parent) : QObject(parent)
{
}

TextHolder::TextHolder(QString text, QObject *parent) : QObject(parent)
{
    m_value.text = std::move(text);
}

void TextHolder::setValue(TextEditingValue value)
{
    if (value == m_value)
        return;
    m_value = std::move(value);
    emit changed();
}

void TextHolder::setText(const QString &text)
{
    setValue({text, TextSelection{}, TextRange{}});
}

void TextHolder::setSelection(const TextSelection &selection)
{
    TextEditingValue next = m_value;
    next.selection = selection;
    setValue(std::move(next));
}

void TextHolder::clear()
{
    setValue({QString(), TextSelection::collapsed(0), TextRange{}});
}
