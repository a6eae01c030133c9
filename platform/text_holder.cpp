#include "text_holder.h"

TextHolder::TextHolder(QString text)
{
    m_value.text = std::move(text);
}

void TextHolder::setValue(TextEditingValue value)
{
    if (value == m_value)
        return;
    m_value = std::move(value);
    notifyListeners();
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

TextHolder::ListenerId TextHolder::addListener(Listener listener)
{
    const ListenerId id = m_nextListenerId++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void TextHolder::removeListener(ListenerId id)
{
    std::erase_if(m_listeners, [id](const auto &entry) { return entry.first == id; });
}

void TextHolder::notifyListeners()
{
    // A listener may add or remove listeners: those added now hear of the next change, those
    // removed now (perhaps with the object they belong to) are not called any more.
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners) {
        const bool stillRegistered =
            std::any_of(m_listeners.begin(), m_listeners.end(),
                        [id](const auto &entry) { return entry.first == id; });
        if (stillRegistered)
            listener();
    }
}
