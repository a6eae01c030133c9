#pragma once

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
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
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
    bool scan(QStringView literal);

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
    [[nodiscard]] const ScanMatch &lastMatch() const;

private:
    // Records a match of `length` code units at the position; throws std::out_of_range when it
    // would run past the text.
    void accept(qsizetype length);

    QString m_text;
    qsizetype m_position = 0;
    std::optional<ScanMatch> m_lastMatch;
};
