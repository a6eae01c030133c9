#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The metadata block a static-blog post begins with: YAML between "---" lines (closed by "---" or
// "..."), or TOML between "+++" lines.
struct FrontMatter {
    enum class Format { yaml, toml };

    struct Entry {
        QString key;
        // The value as written; a list is its items joined by ", ", a nested structure its lines
        // as written (less their common indentation).
        QString value;
        bool operator==(const Entry &) const = default;
    };

    Format format = Format::yaml;
    // The block in UTF-16 units: from the start of the text to the start of the line after the
    // closing line (the end of the text when there is none).
    qsizetype begin = 0;
    qsizetype end = 0;
    // The first top-level keys, at most `maxEntries`; a value longer than `maxValueLength` is cut
    // there and ends with "…".
    QList<Entry> entries;
    bool moreEntries = false; // keys beyond the first `maxEntries` were left out

    bool operator==(const FrontMatter &) const = default;

    static constexpr qsizetype maxEntries = 50;
    static constexpr qsizetype maxValueLength = 200;
    // The closing line must be among the text's first this many lines.
    static constexpr qsizetype maxLines = 200;
};

// The front-matter block `text` begins with: its first line is "---" or "+++" (spaces after it
// allowed, a byte order mark before it too) and a matching closing line follows within the first
// `FrontMatter::maxLines` lines. No value when the text begins with no such block. Runs in time
// linear in the block, however long its lines.
[[nodiscard]] std::optional<FrontMatter> parseFrontMatter(QStringView text);
