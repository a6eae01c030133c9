#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The metadata block a static-blog post begins with: YAML between "---" lines (closed by "---" or
// "..."), or TOML between "+++" lines, read by the formats' own parsers.
struct FrontMatter {
    enum class Format { yaml, toml };

    struct Entry {
        QString key;   // a nested key as its path: "params.color"
        QString value; // a list is its items joined by ", ", a block scalar keeps its lines
        bool operator==(const Entry &) const = default;
    };

    Format format = Format::yaml;
    // The block in UTF-16 units: from the start of the text to the start of the line after the
    // closing line (the end of the text when there is none).
    qsizetype begin = 0;
    qsizetype end = 0;
    // Whether the block parsed. When it did not, `entries` holds its lines as written, the first
    // beside the key `unparsedNote`, the others with an empty key.
    bool parsed = true;
    // The first entries, at most `maxEntries`; a key or value longer than `maxValueLength` is cut
    // there and ends with "…".
    QList<Entry> entries;
    bool moreEntries = false; // entries beyond the first `maxEntries` were left out

    bool operator==(const FrontMatter &) const = default;

    // The value of the entry `key`; nothing when the block did not parse or has no such key.
    [[nodiscard]] std::optional<QString> value(QStringView key) const;

    static constexpr qsizetype maxEntries = 50;
    static constexpr qsizetype maxValueLength = 200;
    // The closing line must be among the text's first this many lines.
    static constexpr qsizetype maxLines = 200;
    // A longer block is not handed to a parser: every keystroke in the preview reads it again.
    static constexpr qsizetype maxParsedLength = 64 * 1024;
    static inline const QString unparsedNote = QStringLiteral("（无法解析的前言）");
};

// The front-matter block `text` begins with: its first line is "---" or "+++" (spaces after it
// allowed, a byte order mark before it too) and a matching closing line follows within the first
// `FrontMatter::maxLines` lines. No value when the text begins with no such block. A block that
// does not parse (bad syntax, duplicate keys, aliases or nesting beyond small bounds, more than
// `maxParsedLength` long) is still a block, with `parsed` false; no parser failure escapes.
[[nodiscard]] std::optional<FrontMatter> parseFrontMatter(QStringView text);
