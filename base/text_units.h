#pragma once

#include <cstddef>

// Tests on the units of a text that several readers of it must agree on.

// The four line breaks: line feed, carriage return, U+2028 and U+2029. ECMAScript calls them line
// terminators; the image-link rewriting, the highlighter and find never look across one.
constexpr bool isLineBreak(char16_t unit)
{
    return unit == u'\n' || unit == u'\r' || unit == 0x2028 || unit == 0x2029;
}

// Whether a backslash escapes what stands at `at` in `text` (UTF-8 or UTF-16): an odd run of
// backslashes comes right before it.
template <typename Text> bool isBackslashEscaped(const Text &text, std::size_t at)
{
    std::size_t backslashes = 0;
    while (backslashes < at && text[at - 1 - backslashes] == u'\\')
        ++backslashes;
    return backslashes % 2 == 1;
}
