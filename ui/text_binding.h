#pragma once

#include "ui/text_holder.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

// Keeps an input widget and a TextHolder in step, without feedback loops: a change of the holder
// reaches the widget through `show`, an edit in the widget reaches the holder through `publish`.
// The binding holds the holder through a QPointer and lives with the widget, so either side may be
// destroyed first.
class TextBinding : public QObject
{
    Q_OBJECT

public:
    using Show = std::function<void(const TextEditingValue &value)>;

    // Shows the holder's value after every change of it; `widget` owns the binding.
    TextBinding(TextHolder *holder, QObject *widget, Show show);

    // The holder, or nullptr once it is gone.
    [[nodiscard]] TextHolder *holder() const { return m_holder; }
    // Hands the widget's edited value to the holder, with the edit that turned the holder's text
    // into `value.text` when the widget knows it (the holder finds it otherwise); ignored while the
    // holder's own value is being shown, so showing it never echoes back.
    void publish(TextEditingValue value, const std::optional<TextEdit> &edit = std::nullopt);
    // True while `show` runs.
    [[nodiscard]] bool isShowing() const { return m_showing; }
    // Shows the holder's value now.
    void showHolderValue();

private:
    QPointer<TextHolder> m_holder;
    Show m_show;
    bool m_showing = false;
};
