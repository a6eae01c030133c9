#pragma once

#include <QStringView>

// Where two versions of a text differ: `before` becomes `after` by replacing the `removed` code
// units at `start` with `added` code units. Found by the longest common prefix, then the longest
// common suffix of what is left, compared at memory speed.
struct TextEdit {
    qsizetype start = 0;
    qsizetype removed = 0;
    qsizetype added = 0;

    [[nodiscard]] bool isEmpty() const { return removed == 0 && added == 0; }
    bool operator==(const TextEdit &) const = default;
};

[[nodiscard]] TextEdit differenceOf(QStringView before, QStringView after);
