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
    const TextEdit edit = findEdit(m_value.text, value.text);
    take(std::move(value), TextChange::Kind::typed, edit);
}

void TextHolder::applyEdit(TextEditingValue value, const TextEdit &edit)
{
#ifndef NDEBUG
    // Every receiver trusts the edit and looks at no other part of the text: a wrong one would
    // leave the preview and the count wrong for good.
    if (!editTurns(edit, m_value.text, value.text))
        qFatal("TextHolder: the edit [%lld, %lld) -> [%lld, %lld) does not turn the held text "
               "into the new one",
               qlonglong(edit.begin), qlonglong(edit.oldEnd), qlonglong(edit.begin),
               qlonglong(edit.newEnd));
#endif
    take(std::move(value), TextChange::Kind::typed, keepingSurrogatePairs(edit, m_value.text));
}

void TextHolder::setText(const QString &text, const TextSelection &selection)
{
    take({text, selection, TextRange{}}, TextChange::Kind::wholeText, findEdit(m_value.text, text));
}

void TextHolder::setSelection(const TextSelection &selection)
{
    TextEditingValue next = m_value;
    next.selection = selection;
    take(std::move(next), TextChange::Kind::selectionOnly, TextEdit{});
}

void TextHolder::clear()
{
    setValue({QString(), TextSelection::collapsed(0), TextRange{}});
}

// An edit that puts back what it takes away (a widget may tell of more than it changed) leaves
// the text as it was.
void TextHolder::take(TextEditingValue value, TextChange::Kind kind, const TextEdit &edit)
{
    const bool textStays = QStringView(m_value.text).sliced(edit.begin, edit.oldEnd - edit.begin) ==
                           QStringView(value.text).sliced(edit.begin, edit.newEnd - edit.begin);
    if (textStays && value.selection == m_value.selection && value.composing == m_value.composing)
        return;
    m_value = std::move(value);
    emit changed(textStays ? TextChange{} : TextChange{kind, edit});
}
