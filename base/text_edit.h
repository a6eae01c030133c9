#pragma once

#include <QStringView>

// What an edit changed: [begin, oldEnd) of the old text became [begin, newEnd) of the new one, in
// UTF-16 units. An empty edit (nothing removed, nothing inserted) changed nothing. An edit need
// not be the smallest one: a field tells what it replaced, which may include text that stayed.
struct TextEdit {
    qsizetype begin = 0;
    qsizetype oldEnd = 0;
    qsizetype newEnd = 0;

    [[nodiscard]] bool isEmpty() const { return oldEnd == begin && newEnd == begin; }
    bool operator==(const TextEdit &) const = default;
};

// The smallest edit that turns `before` into `after`, found by comparing both ends at memory
// speed; empty when they are equal. It keeps surrogate pairs whole (see keepingSurrogatePairs).
[[nodiscard]] TextEdit findEdit(QStringView before, QStringView after);

// `edit` of `before`, widened so that a surrogate just before or just after it goes with it: the
// edit then never begins or ends inside a pair, in either text, and the UTF-8 forms of the texts
// before and after it are those of the whole texts.
[[nodiscard]] TextEdit keepingSurrogatePairs(TextEdit edit, QStringView before);

// Whether `edit` turns `before` into `after`: it lies within both texts, and the texts are alike
// before it and after it. Compares both texts whole.
[[nodiscard]] bool editTurns(const TextEdit &edit, QStringView before, QStringView after);
