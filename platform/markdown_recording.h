#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------------
// The parsed text: md4c's callbacks recorded as a compact byte string of operations, cut into
// top-level elements. Two elements with equal bytes are written identically, so comparing bytes
// tells which elements of the shown document are still right.

enum class Op : unsigned char { enterBlock, leaveBlock, enterSpan, leaveSpan, text, image };

// Where a top-level element's source lies in the text, in UTF-16 units: [begin, end).
struct SourceRange {
    qsizetype begin = 0;
    qsizetype end = 0;
    bool operator==(const SourceRange &) const = default;
};

struct ParsedText {
    std::string ops;
    std::vector<size_t> elementEnds;  // element i spans [end of i - 1, end of i)
    std::vector<SourceRange> sources; // one per element

    [[nodiscard]] size_t elementCount() const { return elementEnds.size(); }
    [[nodiscard]] std::string_view element(size_t i) const
    {
        const size_t begin = i == 0 ? 0 : elementEnds[i - 1];
        return std::string_view(ops).substr(begin, elementEnds[i] - begin);
    }
};

class OpReader
{
public:
    explicit OpReader(std::string_view ops) : m_ops(ops) {}

    [[nodiscard]] bool atEnd() const { return m_at >= m_ops.size(); }
    Op op() { return Op(m_ops[m_at++]); }
    unsigned type() { return static_cast<unsigned char>(m_ops[m_at++]); }
    uint32_t number()
    {
        uint32_t value;
        std::memcpy(&value, m_ops.data() + m_at, 4);
        m_at += 4;
        return value;
    }
    std::string_view bytes()
    {
        const uint32_t length = number();
        const std::string_view bytes = m_ops.substr(m_at, length);
        m_at += length;
        return bytes;
    }

private:
    std::string_view m_ops;
    size_t m_at = 0;
};

// Which elements an update replaced: the old elements [first, oldEnd) gave way to the new
// elements [first, newEnd). The elements before `first` are unchanged; those after the change are
// byte-identical to the old ones at the same distance from the end.
struct ParseChange {
    size_t first = 0;
    size_t oldEnd = 0;
    size_t newEnd = 0;
    bool operator==(const ParseChange &) const = default;
};

// The recorded parse of a text that changes a little at a time (GitHub dialect, by md4c).
class MarkdownRecording
{
public:
    [[nodiscard]] const ParsedText &parsed() const { return m_parsed; }
    [[nodiscard]] const QString &text() const { return m_text; }

    // Brings the parse up to date with `text`. The parse afterwards equals `parse(text)`.
    ParseChange update(const QString &text);

    // The parse of `text` from scratch.
    [[nodiscard]] static ParsedText parse(const QString &text);

private:
    QString m_text;
    ParsedText m_parsed;
};
