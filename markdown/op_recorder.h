#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ParsedText;

// Hides every single tilde (a run of one '~' that no backslash escapes) from md4c, which would
// otherwise strike through text between two of them: only "~~" pairs strike through. The byte it
// becomes never occurs in UTF-8, so md4c reads it as an ordinary character and it can be told
// apart where md4c copies text. Returns whether any was hidden.
bool hideSingleTildes(std::string &text);

// Where the text md4c reported for one top-level element lies in what it parsed: [begin, end),
// empty when it reported none (a rule, an empty item). md4c reports no positions of its own; this
// is how a caller can tell whether an element lies where it thought.
struct ReportedText {
    size_t begin = 0;
    size_t end = 0;
    [[nodiscard]] bool empty() const { return begin >= end; }
};

// Records md4c's parse of `parsed` (GitHub dialect without bare e-mail links) as operations cut
// into top-level elements, appended to `out`, and where each element's text lay, appended to
// `reported`. `original` is the text as typed, at the same offsets as `parsed` (they differ only
// where `hideSingleTildes` hid a tilde): what is recorded comes from it. Raw HTML blocks and the
// alt text of images are left out, since the preview shows neither; entities, breaks and NUL
// characters become the text they stand for; a code block's text is recorded as typed (tabs
// included); an image whose address holds text ("data:text/...") becomes that text, and one that
// holds neither text nor a picture becomes nothing.
void recordMarkdown(std::string_view parsed, std::string_view original, ParsedText &out,
                    std::vector<ReportedText> &reported);

// Ends the last element of `out`, which came from the first part of its source, with a note of the
// `bytes` of source that were not parsed.
void recordOmittedTail(size_t bytes, ParsedText &out);

// How md4c opens a text: its first top-level block, with what the whole block decides.
struct BlockOpening {
    int type = -1;        // md4c's block type; -1 when the text holds no block
    bool tight = false;   // a list's
    char mark = 0;        // a bullet list's bullet, an ordered list's delimiter
    unsigned start = 0;   // an ordered list's first number
    unsigned level = 0;   // a heading's
    char fence = 0;       // a code block's fence character
    unsigned columns = 0; // a table's
    bool operator==(const BlockOpening &) const = default;
};

// How md4c opens `text`. md4c stops there, before reading any inline, so this costs a pass over
// the lines only.
[[nodiscard]] BlockOpening firstBlockOf(std::string_view text);
