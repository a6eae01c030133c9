#pragma once

#include <QList>
#include <QStringView>

// Which words of a Markdown text a speller should see, one line at a time: words of Latin script
// in prose (paragraphs, headings, list items, quotes, table cells, link texts, image alt texts).
// Left out: Chinese, Japanese and Korean text, code spans and code blocks, link and image
// addresses, autolinks, whatever looks like an address or a path, HTML tags and entities,
// front-matter keys, words with digits or underscores, and all-caps words of up to five letters.
namespace SpellScanner {

// What a line belongs to, as far as the lines before it decide: fenced code and front matter
// run over several lines.
struct LineState {
    enum class Kind { documentStart, prose, fencedCode, frontMatter };
    Kind kind = Kind::documentStart;
    char16_t marker = 0; // the fence's character, or the front matter's delimiter
    int markerLength = 0;
    bool operator==(const LineState &) const = default;
};

struct WordRange {
    int start = 0;
    int length = 0;
    bool operator==(const WordRange &) const = default;
};

// The state of the line after `line`, which starts in `before`.
[[nodiscard]] LineState stateAfter(QStringView line, LineState before);

// The words of `line` to check, in order; `line` starts in `before`.
[[nodiscard]] QList<WordRange> words(QStringView line, LineState before);

// Whether `text` holds nothing that makes a span of its own (code, tags, links, entities,
// escapes): the words of such a stretch of prose are the words of each of its tokens alone.
[[nodiscard]] bool isPlainProse(QStringView text);
// The words of a stretch of plain prose inside a line, without what the line's start decides.
[[nodiscard]] QList<WordRange> wordsOfPlainProse(QStringView text);

} // namespace SpellScanner
