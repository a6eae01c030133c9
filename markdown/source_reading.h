#pragma once

#include "markdown/code_highlighter.h"
#include "markdown/front_matter.h"

#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>
#include <vector>

// What each stretch of a Markdown source is, read as md4c reads it (GitHub dialect, single tildes
// striking nothing, as the preview reads them): the editor shows the source itself by these, so
// a "*" inside code is no emphasis and a line the preview shows as a heading reads as one.
struct SourceStretch {
    enum class Kind : unsigned char {
        // Whole lines; laid under the kinds that follow.
        heading,       // `level` 1 to 6
        codeBlockLine, // a code block's lines, its fences included
        tableLine,     //
        frontMatterLine,
        // Inside lines.
        mark, // markup: heading marks and underlines, emphasis marks, fences, pipes, addresses
        strong,
        emphasis,
        strike,
        inlineCode,
        quote,
        link, // a link's or an image's text
        listMarker,
        frontMatterKey,
        codeToken, // a piece of a code block's code, in `color`
    };
    qsizetype begin = 0;
    qsizetype end = 0;
    Kind kind = Kind::mark;
    int level = 0;
    QColor color;
    bool operator==(const SourceStretch &) const = default;
};

// A link's text in the source, and where it leads as written.
struct SourceLink {
    qsizetype begin = 0;
    qsizetype end = 0;
    QString address;
    bool operator==(const SourceLink &) const = default;
};

struct SourceReading {
    // Whole-line kinds come first, so that what follows is laid over them.
    std::vector<SourceStretch> stretches;
    std::vector<SourceLink> links;
};

// Reads one top-level element, `element`, which stands at `offset` in its text (the stretches
// are placed in the text). Code blocks are read by a highlighter in `codeStyle`, the one the
// preview's code boxes use. Costs a parse of the element alone: links to reference definitions
// elsewhere in the text read as plain text.
[[nodiscard]] SourceReading readSource(QStringView element, qsizetype offset,
                                       const CodeHighlighterStyle &codeStyle);

// The front-matter block at the start of `text`: its lines, and the keys of its entries.
[[nodiscard]] std::vector<SourceStretch> readFrontMatter(QStringView text,
                                                         const FrontMatter &frontMatter);

// The whole-line kind of an element as the recording holds it (ParsedText::element): a code
// block's or a table's, nothing for the others. For an element too long to read each time.
[[nodiscard]] std::optional<SourceStretch::Kind> recordedLineKind(std::string_view elementOps);
