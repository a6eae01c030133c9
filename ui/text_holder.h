#pragma once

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

// The editable text shared by a field and the screens around it. Every change of its value emits
// `changed`, which reaches receivers in the order they were connected; setting an equal value
// notifies nobody. Fields and screens that hold it keep a QPointer, so either side may go first.
class TextHolder : public QObject
{
    Q_OBJECT

public:
    explicit TextHolder(QObject *parent = nullptr);
    explicit TextHolder(QString text, QObject *parent = nullptr);

    [[nodiscard]] const TextEditingValue &value() const { return m_value; }
    [[nodiscard]] const QString &text() const { return m_value.text; }
    [[nodiscard]] const TextSelection &selection() const { return m_value.selection; }

    void setValue(TextEditingValue value);
    // Replaces the whole text; the selection and the composing range become invalid.
    void setText(const QString &text);
    // Moves the selection alone; the text and composing range stay.
    void setSelection(const TextSelection &selection);
    // Leaves "" with the cursor collapsed at 0.
    void clear();

signals:
    void changed();

private:
    TextEditingValue m_value;
};
