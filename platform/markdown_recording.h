#pragma once

#include <QByteArray>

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

struct ParsedText {
    std::string ops;
    std::vector<size_t> elementEnds; // element i spans [end of i - 1, end of i)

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

namespace MarkdownRecording {

// md4c's account of `utf8` (GitHub dialect), recorded as operations cut into top-level elements.
[[nodiscard]] ParsedText parse(const QByteArray &utf8);

} // namespace MarkdownRecording
