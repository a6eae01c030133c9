#pragma once

#include "base/text_units.h"

#include <QString>
#include <QStringView>

#include <concepts>
#include <optional>
#include <type_traits>

// The character classes of ECMAScript regular expressions (no Unicode mode), one UTF-16 code unit
// at a time. Qt's own regular expressions disagree on `.` and `\s`, so the scanner's patterns are
// written against these.
namespace EcmaClass {

// The line terminators: line feed, carriage return, U+2028 and U+2029.
constexpr bool isLineTerminator(char16_t c)
{
    return isLineBreak(c);
}

// What `.` matches: everything but a line terminator.
constexpr bool isDot(char16_t c)
{
    return !isLineTerminator(c);
}

// What `\s` matches: the white space (tab, vertical tab, form feed, the space separators and the
// byte-order mark) and the line terminators.
constexpr bool isSpace(char16_t c)
{
    switch (c) {
    case u'\t':
    case u'\v':
    case u'\f':
    case u' ':
    case 0x00A0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return (c >= 0x2000 && c <= 0x200A) || isLineTerminator(c);
    }
}

// What `\d` matches: the ASCII digits only.
constexpr bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// What `\w` matches: ASCII letters, digits and "_" only.
constexpr bool isWord(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDigit(c) || c == u'_';
}

} // namespace EcmaClass

// Whether `text` holds `literal` at `at`. Written out here rather than left to Qt's out-of-line
// comparison: the scanner and its patterns ask this at nearly every position of a text.
constexpr bool holdsAt(QStringView text, qsizetype at, QStringView literal)
{
    if (at < 0 || literal.size() > text.size() - at)
        return false;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (text[at + i] != literal[i])
            return false;
    }
    return true;
}

// A pattern the scanner can try: given the text and a position, the length of the match that
// begins exactly at that position, or nothing when there is none.
template <typename Pattern>
concept ScanPattern = std::invocable<Pattern &, QStringView, qsizetype> &&
    std::same_as<std::invoke_result_t<Pattern &, QStringView, qsizetype>, std::optional<qsizetype>>;

// One successful scan: the code units from `start` up to, not including, `end`.
struct ScanMatch {
    qsizetype start = 0;
    qsizetype end = 0;
    QStringView text;
};

// Walks a text from its start, matching patterns anchored at the current position. The position
// only moves forward, so a pattern may remember what it learnt about the text further on.
class StringScanner
{
public:
    explicit StringScanner(QString text);

    // Tries `literal` at the current position. On a match the position moves past it and the match
    // becomes the last match; otherwise nothing changes. The empty literal always matches.
    bool scan(QStringView literal)
    {
        if (!holdsAt(m_text, m_position, literal))
            return false;
        accept(literal.size());
        return true;
    }

    // Tries `pattern` at the current position, with the same outcome as the literal form.
    template <ScanPattern Pattern> bool scan(Pattern &&pattern)
    {
        const std::optional<qsizetype> length = pattern(QStringView(m_text), m_position);
        if (!length)
            return false;
        accept(*length);
        return true;
    }

    [[nodiscard]] qsizetype position() const { return m_position; }
    [[nodiscard]] bool isDone() const { return m_position == m_text.size(); }

    // The last successful scan; its text stays valid as long as the scanner lives. Throws
    // std::logic_error before the first successful scan.
    [[nodiscard]] const ScanMatch &lastMatch() const
    {
        if (!m_lastMatch)
            throwNoMatchYet();
        return *m_lastMatch;
    }

private:
    // Records a match of `length` code units at the position; throws std::out_of_range when it
    // would run past the text.
    void accept(qsizetype length)
    {
        if (length < 0 || length > m_text.size() - m_position)
            throwPastTheEnd();
        const qsizetype start = m_position;
        m_position += length;
        m_lastMatch = ScanMatch{start, m_position, QStringView(m_text).sliced(start, length)};
    }
    // Out of line, so that the checks above stay small enough to inline: a scan of a code block
    // calls them for nearly every token.
    [[noreturn]] static void throwPastTheEnd();
    [[noreturn]] static void throwNoMatchYet();

    QString m_text;
    qsizetype m_position = 0;
    std::optional<ScanMatch> m_lastMatch;
};
