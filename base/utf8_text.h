#pragma once

#include <QStringView>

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
