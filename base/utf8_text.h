#pragma once

#include <QStringView>

#include <optional>
#include <string>
#include <string_view>

// Lengths of one text in UTF-8 bytes and UTF-16 units, counted the way QString::toUtf8 and
// QString::fromUtf8 convert: a surrogate without its partner becomes one byte ('?').

// UTF-16 units of valid UTF-8 `bytes`.
[[nodiscard]] qsizetype utf16Length(std::string_view bytes);

// UTF-8 bytes of `text`.
[[nodiscard]] qsizetype utf8Length(QStringView text);

// The first `limit` bytes of `bytes` (at least 0), not cutting a character in two.
[[nodiscard]] std::string_view utf8Prefix(std::string_view bytes, qsizetype limit);

// Appends the UTF-8 form of `text` to `out`, as QString::toUtf8 converts it.
void appendUtf8(std::string &out, QStringView text);

// What an edit changed: [begin, oldEnd) of the old text became [begin, newEnd) of the new one, in
// UTF-16 units.
struct TextEdit {
    qsizetype begin = 0;
    qsizetype oldEnd = 0;
    qsizetype newEnd = 0;
};

// The edit that turns `before` into `after`, found by comparing both ends at memory speed; no
// value when they are equal. The edit never begins or ends inside a surrogate pair, so the UTF-8
// forms of the texts before and after it are those of the whole texts.
[[nodiscard]] std::optional<TextEdit> findEdit(QStringView before, QStringView after);
