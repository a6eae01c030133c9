/*
 * Moves payloads between `OpFields` and the byte string, walking the same field list in both
 * directions, with numbers copied as they lie in memory.
 */
#include "markdown/op_format.h"

#include <cstring>

namespace {

void appendNumber(std::string &out, uint32_t value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

} // namespace

// A text operation is written here by hand, since it is written most: its payload is its bytes.
void OpWriter::appendText(std::string_view text)
{
    if (text.empty())
        return;
    if (m_openText == std::string::npos) {
        m_out.push_back(char(Op::text));
        m_out.push_back(0);
        // An offset and not a pointer, since the string may move its bytes as it grows.
        m_openText = m_out.size();
        appendNumber(m_out, uint32_t(text.size()));
    } else {
        // With "ab" written last, appending "c" raises the stored length from 2 to 3 and adds one
        // byte, with no new operation.
        uint32_t length;
        std::memcpy(&length, m_out.data() + m_openText, sizeof length);
        length += uint32_t(text.size());
        std::memcpy(m_out.data() + m_openText, &length, sizeof length);
    }
    m_out.append(text);
}

void OpWriter::appendPayload(const OpPayload &payload, const OpFields &fields)
{
    for (const OpField &field : payload) {
        if (field.number) {
            appendNumber(m_out, fields.*field.number);
        } else if (field.bytes) {
            const std::string_view bytes = fields.*field.bytes;
            appendNumber(m_out, uint32_t(bytes.size()));
            m_out.append(bytes);
        }
    }
}

void OpReader::readPayload(const OpPayload &payload, OpFields &fields)
{
    for (const OpField &field : payload) {
        if (field.number) {
            fields.*field.number = number();
        } else if (field.bytes) {
            const uint32_t length = number();
            fields.*field.bytes = m_ops.substr(m_at, length);
            m_at += length;
        }
    }
}

uint32_t OpReader::number()
{
    uint32_t value;
    // A number may start at any offset, so it is copied out and not read through a uint32_t
    // pointer, which would need alignment.
    std::memcpy(&value, m_ops.data() + m_at, sizeof value);
    m_at += sizeof value;
    return value;
}
