/*
 * Passes values both ways between a TextHolder and a widget's callback; one flag drops whatever
 * arrives while that callback runs.
 */
#include "ui/text_binding.h"

TextBinding::TextBinding(TextHolder *holder, QObject *widget, Show show)
    : QObject(widget), m_holder(holder), m_show(std::move(show))
{
    if (!m_holder)
        return;
    connect(m_holder, &TextHolder::changed, this, &TextBinding::showHolderValue);
}

void TextBinding::publish(TextEditingValue value, const std::optional<TextEdit> &edit)
{
    if (m_showing || !m_holder)
        return;
    // The flag stays down here, so a change the holder signals in response comes back through the
    // callback.
    if (edit)
        m_holder->applyEdit(std::move(value), *edit);
    else
        m_holder->setValue(std::move(value));
}

void TextBinding::showHolderValue()
{
    if (m_showing || !m_holder)
        return;
    m_showing = true;
    m_show(m_holder->value());
    m_showing = false;
}
