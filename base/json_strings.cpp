#include "base/json_strings.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>

namespace {

// The characters JSON writes as a backslash and a letter, with their letters.
struct ShortEscape {
    char16_t unit;
    char letter;
};
constexpr std::array<ShortEscape, 7> shortEscapes{{{u'"', '"'},
                                                   {u'\\', '\\'},
                                                   {u'\n', 'n'},
                                                   {u'\r', 'r'},
                                                   {u'\t', 't'},
                                                   {u'\b', 'b'},
                                                   {u'\f', 'f'}}};

// JSON's escape of `unit`, one of the characters a JSON string may not hold as they are.
void appendEscaped(QByteArray &out, char16_t unit)
{
    const auto escape = std::find_if(shortEscapes.begin(), shortEscapes.end(),
                                     [unit](const ShortEscape &e) { return e.unit == unit; });
    if (escape != shortEscapes.end())
        out.append('\\').append(escape->letter);
    else
        out.append("\\u00").append(QByteArray::number(unit, 16).rightJustified(2, '0'));
}

void appendUtf8(QByteArray &out, QStringEncoder &encoder, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + encoder.requiredSpace(text.size()));
    const char *end = encoder.appendToBuffer(out.data() + at, text);
    out.resize(end - out.constData());
}

// The character an escape stands for, but for \u, which is read with its digits.
std::optional<char16_t> escaped(char letter)
{
    // A slash may come escaped, though it need not be.
    if (letter == '/')
        return u'/';
    const auto escape = std::find_if(shortEscapes.begin(), shortEscapes.end(),
                                     [letter](const ShortEscape &e) { return e.letter == letter; });
    if (escape == shortEscapes.end())
        return std::nullopt;
    return escape->unit;
}

// Reads an object of strings from the start of its bytes; every reading answers nothing at the
// first byte that is not such an object.
class ObjectReader
{
public:
    explicit ObjectReader(QByteArrayView bytes) : m_bytes(bytes) {}

    std::optional<QHash<QString, QString>> object()
    {
        QHash<QString, QString> entries;
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        skipSpace();
        if (!take('}')) {
            do {
                if (!entry(entries))
                    return std::nullopt;
            } while (take(','));
            if (!take('}'))
                return std::nullopt;
        }
        skipSpace();
        if (m_at != m_bytes.size())
            return std::nullopt;
        return entries;
    }

private:
    bool entry(QHash<QString, QString> &entries)
    {
        skipSpace();
        std::optional<QString> key = string();
        skipSpace();
        if (!key || !take(':'))
            return false;
        skipSpace();
        std::optional<QString> value = string();
        skipSpace();
        if (!value || entries.contains(*key))
            return false;
        entries.insert(*key, *value);
        return true;
    }

    std::optional<QString> string()
    {
        if (!take('"'))
            return std::nullopt;
        QString text;
        // A string has no more UTF-16 units than UTF-8 bytes: room for all of them, made once.
        text.reserve(bytesUpToClosingQuote());
        for (;;) {
            const qsizetype runStart = m_at;
            unsigned char highBits = 0;
            while (m_at < m_bytes.size() && !endsRun(m_bytes[m_at]))
                highBits |= static_cast<unsigned char>(m_bytes[m_at++]);
            const QByteArrayView run = m_bytes.sliced(runStart, m_at - runStart);
            // Most runs of a post are ASCII, which widens to UTF-16 as it is, without a decoder.
            if (highBits < 0x80)
                text.append(QLatin1StringView(run));
            else if (!appendDecoded(text, run))
                return std::nullopt;
            if (m_at == m_bytes.size())
                return std::nullopt;
            const char end = m_bytes[m_at++];
            if (end == '"')
                return text;
            if (end != '\\' || !appendEscape(text))
                return std::nullopt; // a control character as it is, or an escape JSON has not
        }
    }

    [[nodiscard]] qsizetype bytesUpToClosingQuote() const
    {
        qsizetype at = m_at;
        while (at < m_bytes.size() && m_bytes[at] != '"')
            at += m_bytes[at] == '\\' ? 2 : 1;
        return std::min(at, m_bytes.size()) - m_at;
    }

    static bool endsRun(char byte)
    {
        return byte == '"' || byte == '\\' || static_cast<unsigned char>(byte) < 0x20;
    }

    // Runs end only at ASCII bytes, so a run holds whole UTF-8 sequences or is not UTF-8.
    static bool appendDecoded(QString &text, QByteArrayView run)
    {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const qsizetype at = text.size();
        text.resize(at + decoder.requiredSpace(run.size()));
        const QChar *end = decoder.appendToBuffer(text.data() + at, run);
        text.resize(end - text.constData());
        return !decoder.hasError();
    }

    bool appendEscape(QString &text)
    {
        if (m_at == m_bytes.size())
            return false;
        const char letter = m_bytes[m_at++];
        const std::optional<char16_t> unit = letter == 'u' ? hexUnit() : escaped(letter);
        if (unit)
            text.append(QChar(*unit));
        return unit.has_value();
    }

    // The four hex digits of a \u escape: one UTF-16 code unit, half a pair or not.
    std::optional<char16_t> hexUnit()
    {
        if (m_bytes.size() - m_at < 4)
            return std::nullopt;
        char16_t unit = 0;
        for (const char digit : m_bytes.sliced(m_at, 4)) {
            const int value = hexValue(digit);
            if (value < 0)
                return std::nullopt;
            unit = char16_t(unit * 16 + value);
        }
        m_at += 4;
        return unit;
    }

    static int hexValue(char digit)
    {
        if (digit >= '0' && digit <= '9')
            return digit - '0';
        const char lower = char(digit | 0x20);
        return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
    }

    void skipSpace()
    {
        while (m_at < m_bytes.size() && (m_bytes[m_at] == ' ' || m_bytes[m_at] == '\t' ||
                                         m_bytes[m_at] == '\n' || m_bytes[m_at] == '\r'))
            ++m_at;
    }

    bool take(char expected)
    {
        if (m_at == m_bytes.size() || m_bytes[m_at] != expected)
            return false;
        ++m_at;
        return true;
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

} // namespace

void JsonStrings::append(QByteArray &out, QStringView text)
{
    // Runs end only at ASCII characters, never inside a surrogate pair.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    out.append('"');
    qsizetype runStart = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at].unicode();
        if (unit >= 0x20 && unit != u'"' && unit != u'\\')
            continue;
        appendUtf8(out, encoder, text.sliced(runStart, at - runStart));
        appendEscaped(out, unit);
        runStart = at + 1;
    }
    appendUtf8(out, encoder, text.sliced(runStart));
    out.append('"');
}

std::optional<QHash<QString, QString>> JsonStrings::readObject(QByteArrayView bytes)
{
    return ObjectReader(bytes).object();
}
