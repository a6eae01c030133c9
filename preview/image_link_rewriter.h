#pragma once

#include <QString>

namespace ImageLinkRewriter {

// The text handed to the preview's renderer: web images wrapped in links, other Markdown images
// dropped, web img tags turned into linked Markdown images. Everything else, the text around and
// between images included, comes back as it stands.
//
// A Markdown image is read as CommonMark reads an inline image, within one line (a match never
// spans a line feed, carriage return, U+2028 or U+2029): "![", an alt text, "](", an address
// (plain, with paired parentheses nested at most 32 deep, or in angle brackets), an optional title
// after white space, ")". Each "]" closes the nearest "[" still open; no bracket inside the
// parentheses of an image or link counts, and an image in another's alt text goes with it. A
// backslash before ASCII punctuation makes it plain text, so "\![" opens no image and "\)" closes
// none. An img tag runs from an unescaped "<img" to the first ">" after it. Matches are taken from
// the left and never overlap; each is rewritten once, where it stands:
// - a match containing ".svg" stays as it is;
// - an image containing "http" (alt text and title count) gets "?raw=true" in its address, after
//   the path ("&raw=true" when the address has a query, before any "#fragment"), and is wrapped in
//   a link to that address, unless it already sits in a link's text;
// - any other image with an address is removed, and one with an empty address stays;
// - an img tag whose last src attribute with "http" gives an address becomes "[![](A)](A)", A
//   being that address with the suffix; other tags stay.
// All tests are case-sensitive. Takes time linear in the text's length on any input.
//
// Should a step fail (it can only run out of memory), one line describing the failure goes to
// standard output and the text is returned with the matches before that step rewritten.
[[nodiscard]] QString rewrite(const QString &data);

} // namespace ImageLinkRewriter
