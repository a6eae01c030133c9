#pragma once

#include "markdown/recording.h"

#include <QString>

#include <vector>

// A top-level heading of a parsed text: its level, its text as the preview shows it, and where
// its first line starts in the text.
struct OutlineHeading {
    int level = 0;
    QString title;
    qsizetype offset = 0;
    bool operator==(const OutlineHeading &) const = default;
};

// The top-level headings of `parsed`, in the order of the text. Reads the first operation of
// every element and the texts of the headings only.
[[nodiscard]] std::vector<OutlineHeading> readOutline(const ParsedText &parsed);
