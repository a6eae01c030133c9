#pragma once

#include <QString>

namespace ImageLinkRewriter {

// The text handed to the preview's renderer: web images wrapped in links, other Markdown images
// dropped, web img tags turned into linked Markdown images.
//
// Markdown images first, then img tags, each found in `data` itself (never in the partly
// rewritten text) and taken in the order they appear; each found text is then replaced by its
// rewritten form wherever it occurs in the text rewritten so far, as a plain replace-all. A match
// never spans a line break (line feed, carriage return, U+2028, U+2029). Takes time linear in the
// text's length, plus the length of each line a replacement changes: a line changes more than
// once only where the text of one match recurs on the lines of others.
//
// Should a step fail (it can only run out of memory), one line describing the failure goes to
// standard output and the text as rewritten up to that step is returned.
[[nodiscard]] QString rewrite(const QString &data);

} // namespace ImageLinkRewriter
