/*
 * Converts UTF-16 to UTF-8 and measures either form without building the other. Lengths come from
 * one branch-free pass over the units; utf8Length falls back to a slower pairing walk when it
 * meets a surrogate. appendUtf8 sizes its output from utf8Length before writing, so the counting
 * and the encoding must agree on every unit. No state is kept between calls.
 */
#include "base/utf8_text.h"

#include <QChar>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// UTF-8 bytes of `text`, counting a surrogate pair as four bytes and a lone surrogate as one.
qsizetype utf8LengthWithSurrogates(QStringView text)
{
    qsizetype length = 0;
    const char16_t *unit = text.utf16();
    const char16_t *const end = unit + text.size();
    while (unit < end) {
        const char16_t u = *unit++;
        if (u < 0x80) {
            length += 1;
        } else if (u < 0x800) {
            length += 2;
        } else if (QChar::isHighSurrogate(u) && unit < end && QChar::isLowSurrogate(*unit)) {
            length += 4;
            ++unit;
        } else {
            length += QChar::isSurrogate(u) ? 1 : 3;
        }
    }
    return length;
}

} // namespace

qsizetype utf16Length(std::string_view bytes)
{
    qsizetype length = 0;
    for (const char c : bytes) {
        // Where char is signed, a lead byte such as 0xF0 would be negative and the comparison
        // below would never hold.
        const auto byte = static_cast<unsigned char>(c);
        // Every byte but a continuation byte starts a unit; a four-byte sequence makes two.
        length += ((byte & 0xC0) != 0x80) + (byte >= 0xF0);
    }
    return length;
}

qsizetype utf8Length(QStringView text)
{
    // A sum the compiler vectorizes; surrogates, rare in text, are counted one by one.
    qsizetype length = 0;
    qsizetype surrogates = 0;
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = units[i];
        // 'a' adds 1, U+00E9 adds 2 and U+4E2D adds 3.
        length += 1 + (u >= 0x80) + (u >= 0x800);
        surrogates += (u & 0xF800) == 0xD800;
    }
    return surrogates == 0 ? length : utf8LengthWithSurrogates(text);
}

void appendUtf8(std::string &out, QStringView text)
{
    const size_t start = out.size();
    // The loop below writes through a raw pointer with no bounds check, so this size has to be
    // exact.
    out.resize(start + size_t(utf8Length(text)));
    char *next = out.data() + start;
    const char16_t *unit = text.utf16();
    const char16_t *const end = unit + text.size();
    while (unit < end) {
        // Runs of ASCII, four units at a time.
        while (end - unit >= 4) {
            uint64_t four;
            std::memcpy(&four, unit, sizeof four);
            // True when one of the four units is 0x80 or more; the mask is alike for each unit, so
            // byte order does not matter. One unit then goes the slow way before runs are tried
            // again.
            if ((four & 0xFF80FF80FF80FF80ULL) != 0)
                break;
            next[0] = char(unit[0]);
            next[1] = char(unit[1]);
            next[2] = char(unit[2]);
            next[3] = char(unit[3]);
            next += 4;
            unit += 4;
        }
        if (unit == end)
            break;
        const char16_t u = *unit++;
        if (u < 0x80) {
            *next++ = char(u);
        } else if (u < 0x800) {
            *next++ = char(0xC0 | (u >> 6));
            *next++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && unit < end && QChar::isLowSurrogate(*unit)) {
            // D83D DE00 gives U+1F600, written as F0 9F 98 80.
            const char32_t codePoint = QChar::surrogateToUcs4(u, *unit++);
            *next++ = char(0xF0 | (codePoint >> 18));
            *next++ = char(0x80 | ((codePoint >> 12) & 0x3F));
            *next++ = char(0x80 | ((codePoint >> 6) & 0x3F));
            *next++ = char(0x80 | (codePoint & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            *next++ = '?';
        } else {
            *next++ = char(0xE0 | (u >> 12));
            *next++ = char(0x80 | ((u >> 6) & 0x3F));
            *next++ = char(0x80 | (u & 0x3F));
        }
    }
}

std::string_view utf8Prefix(std::string_view bytes, qsizetype limit)
{
    // A negative limit is raised to 0 before the cast, which would turn it into a huge size.
    size_t end = std::min(bytes.size(), size_t(std::max<qsizetype>(0, limit)));
    // Steps back to the start of the character cut: E4 B8 AD with limit 2 gives an empty prefix.
    while (end > 0 && end < bytes.size() && (bytes[end] & 0xC0) == 0x80)
        --end;
    return bytes.substr(0, end);
}
