#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

class QTextCharFormat;

// A text style in which every attribute is optional: an unset attribute is inherited from the
// style beneath it (the parent run, or the sheet's base for the element).
struct TextStyle {
    std::optional<QColor> color;
    std::optional<qreal> fontSize; // logical pixels
    std::optional<int> fontWeight; // 100..900, 700 is bold
    std::optional<bool> italic;
    std::optional<QColor> background;
    std::optional<QString> fontFamily;
    std::optional<bool> lineThrough;

    // The attributes of `over` win wherever they are set.
    [[nodiscard]] TextStyle mergedWith(const TextStyle &over) const;
    // Writes the set attributes into `format`, leaving the others untouched.
    void applyTo(QTextCharFormat &format) const;

    bool operator==(const TextStyle &) const = default;
};

// A node of styled text: its own text comes first, then its children in order; children inherit
// every attribute they leave unset.
struct StyledRun {
    std::optional<QString> text;
    std::optional<TextStyle> style;
    std::vector<StyledRun> children;

    // All text of the run and its descendants, in drawing order.
    [[nodiscard]] QString plainText() const;

    bool operator==(const StyledRun &) const = default;
};
