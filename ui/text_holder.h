#pragma once

#include "base/text_edit.h"

#include <QObject>
#include <QString>

#include <algorithm>

// A selection in UTF-16 code units: base is where it started, extent where it ends (the cursor).
// Offsets of -1 mean there is no selection at all.
struct TextSelection {
    int baseOffset = -1;
    int extentOffset = -1;
    bool upstreamAffinity = false;
    bool isDirectional = false;

    [[nodiscard]] static TextSelection collapsed(int offset) { return {offset, offset}; }
    [[nodiscard]] bool isValid() const { return baseOffset >= 0 && extentOffset >= 0; }
    [[nodiscard]] bool isCollapsed() const { return baseOffset == extentOffset; }
    [[nodiscard]] int start() const { return std::min(baseOffset, extentOffset); }
    [[nodiscard]] int end() const { return std::max(baseOffset, extentOffset); }
    bool operator==(const TextSelection &) const = default;
};

// The range an input method is still composing; -1 when there is none.
struct TextRange {
    int start = -1;
    int end = -1;
    bool operator==(const TextRange &) const = default;
};

struct TextEditingValue {
    QString text;
    TextSelection selection;
    TextRange composing;
    bool operator==(const TextEditingValue &) const = default;
};

// What one change of a TextHolder's value did.
struct TextChange {
    enum class Kind {
        // The text stayed; the selection or the composing range moved.
        selectionOnly,
        // The user edited the text: keys, paste, undo, a formatting action, a replacement.
        typed,
        // A text was put in whole: a restored draft, an opened post.
        wholeText,
    };
    Kind kind = Kind::selectionOnly;
    // How the text before the change became the text after it; empty for `selectionOnly`.
    TextEdit edit;
};

// The editable text shared by a field and the screens around it. Every change of its value emits
// `changed` with what it did, which reaches receivers in the order they were connected; setting an
// equal value notifies nobody. The edit travels with the change, so no receiver compares the texts
// again. Fields and screens that hold it keep a QPointer, so either side may go first.
class TextHolder : public QObject
{
    Q_OBJECT

public:
    explicit TextHolder(QObject *parent = nullptr);
    explicit TextHolder(QString text, QObject *parent = nullptr);

    [[nodiscard]] const TextEditingValue &value() const { return m_value; }
    [[nodiscard]] const QString &text() const { return m_value.text; }
    [[nodiscard]] const TextSelection &selection() const { return m_value.selection; }

    // An edit of the user's that comes without its edit (a formatting action, a replacement, a
    // line field's keystroke): the edit is found by comparing the texts.
    void setValue(TextEditingValue value);
    // An edit the editing widget made and knows: `edit` turns the text held now into
    // `value.text`. A debug build checks that it does.
    void applyEdit(TextEditingValue value, const TextEdit &edit);
    // Puts in a text whole (a restored draft, an opened post) with `selection`, by default an
    // invalid one; the composing range becomes invalid.
    void setText(const QString &text, const TextSelection &selection = TextSelection{});
    // Moves the selection alone; the text and composing range stay.
    void setSelection(const TextSelection &selection);
    // Leaves "" with the cursor collapsed at 0.
    void clear();

signals:
    void changed(const TextChange &change);

private:
    void take(TextEditingValue value, TextChange::Kind kind, const TextEdit &edit);

    TextEditingValue m_value;
};
