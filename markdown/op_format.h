#pragma once

#include <md4c.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------------------------
// How the parsed text records md4c's callbacks: one operation after another in a byte string. An
// operation is its kind, a type byte (md4c's block or span type; 0 for the others) and then the
// fields of its payload in the order `opPayloads` lists them: a number as 4 bytes, bytes as their
// length (a number) followed by them. Elements are compared by their bytes, so an operation is
// written the same way every time it means the same thing. Only this header and op_format.cpp
// know the layout: the recorder writes with `OpWriter`, the document writer and the tests read
// with `OpReader`.

// `omitted` ends an element whose source was parsed only in part.
enum class Op : unsigned char {
    enterBlock,
    leaveBlock,
    enterSpan,
    leaveSpan,
    text,
    image,
    omitted
};

// What an operation carries, by name. Only the fields its payload lists are written and read;
// the others stay empty.
struct OpFields {
    uint32_t start = 0;        // MD_BLOCK_OL: the number of its first item
    uint32_t task = 0;         // MD_BLOCK_LI: 0 when no task, 1 open, 2 done
    uint32_t level = 0;        // MD_BLOCK_H
    uint32_t columns = 0;      // MD_BLOCK_TABLE
    uint32_t rows = 0;         // MD_BLOCK_TABLE: the head's and the body's together
    uint32_t align = 0;        // MD_BLOCK_TH, MD_BLOCK_TD: an MD_ALIGN
    uint32_t omittedBytes = 0; // omitted: how many bytes of source were left out
    std::string_view href;     // MD_SPAN_A
    std::string_view title;    // MD_SPAN_A
    std::string_view text;     // text, UTF-8
    std::string_view address;  // image
    bool operator==(const OpFields &) const = default;
};

// One field of a payload: a number or bytes, and which of `OpFields` it holds.
struct OpField {
    constexpr OpField() = default;
    constexpr OpField(uint32_t OpFields::*field) : number(field) {}
    constexpr OpField(std::string_view OpFields::*field) : bytes(field) {}
    [[nodiscard]] constexpr bool present() const { return number || bytes; }

    uint32_t OpFields::*number = nullptr;
    std::string_view OpFields::*bytes = nullptr;
};

constexpr size_t maxPayloadFields = 2;
using OpPayload = std::array<OpField, maxPayloadFields>; // the fields in order, then absent ones

struct OpLayout {
    Op op;
    unsigned type;
    OpPayload payload;
};

// Every operation that carries a payload, with its fields in the order they are written; every
// other operation is its kind and type alone. An image is not a span: it carries its address
// and nothing of its alt text.
inline constexpr OpLayout opPayloads[] = {
    {Op::enterBlock, MD_BLOCK_OL, {&OpFields::start}},
    {Op::enterBlock, MD_BLOCK_LI, {&OpFields::task}},
    {Op::enterBlock, MD_BLOCK_H, {&OpFields::level}},
    {Op::enterBlock, MD_BLOCK_TABLE, {&OpFields::columns, &OpFields::rows}},
    {Op::enterBlock, MD_BLOCK_TH, {&OpFields::align}},
    {Op::enterBlock, MD_BLOCK_TD, {&OpFields::align}},
    {Op::enterSpan, MD_SPAN_A, {&OpFields::href, &OpFields::title}},
    {Op::text, 0, {&OpFields::text}},
    {Op::image, 0, {&OpFields::address}},
    {Op::omitted, 0, {&OpFields::omittedBytes}},
};

namespace OpFormatDetail {

constexpr size_t opKinds = size_t(Op::omitted) + 1;
constexpr size_t types = size_t(MD_BLOCK_TD) + 1; // more than md4c has span types
constexpr uint8_t noPayload = 0xFF;

// The table by kind and type, so that finding a payload costs one look.
constexpr auto payloadIndex = [] {
    std::array<std::array<uint8_t, types>, opKinds> index{};
    for (auto &byType : index)
        byType.fill(noPayload);
    for (size_t i = 0; i < std::size(opPayloads); ++i)
        index[size_t(opPayloads[i].op)][opPayloads[i].type] = uint8_t(i);
    return index;
}();

// Where the operation's payload is in `opPayloads`, or `noPayload`.
[[nodiscard]] constexpr uint8_t payloadOf(Op op, unsigned type)
{
    return type < types ? payloadIndex[size_t(op)][type] : noPayload;
}

inline constexpr OpPayload emptyPayload{};
inline constexpr OpFields noFields{};

} // namespace OpFormatDetail

// Whether the operation carries more than its kind and type.
[[nodiscard]] constexpr bool carriesPayload(Op op, unsigned type)
{
    return OpFormatDetail::payloadOf(op, type) != OpFormatDetail::noPayload;
}

[[nodiscard]] constexpr const OpPayload &opPayload(Op op, unsigned type)
{
    const uint8_t i = OpFormatDetail::payloadOf(op, type);
    return i == OpFormatDetail::noPayload ? OpFormatDetail::emptyPayload : opPayloads[i].payload;
}

// `OpWriter::appendText` writes text operations by hand and lengthens the last in place.
static_assert(opPayload(Op::text, 0)[0].bytes == &OpFields::text &&
              !opPayload(Op::text, 0)[1].present());

// Appends operations to a byte string.
class OpWriter
{
public:
    explicit OpWriter(std::string &out) : m_out(out) {}

    // Most operations carry nothing: those are two bytes, written in line.
    void write(Op op, unsigned type, const OpFields &fields = OpFormatDetail::noFields)
    {
        m_openText = std::string::npos;
        m_out.push_back(char(op));
        m_out.push_back(char(type));
        if (const uint8_t payload = OpFormatDetail::payloadOf(op, type);
            payload != OpFormatDetail::noPayload)
            appendPayload(opPayloads[payload].payload, fields);
    }

    // Text that follows text joins its operation, so that however md4c cuts a run of text, it is
    // recorded the same way.
    void appendText(std::string_view text);

private:
    void appendPayload(const OpPayload &payload, const OpFields &fields);

    std::string &m_out;
    size_t m_openText = std::string::npos; // where the length of the text written last is
};

// An operation as read back; its fields point into the bytes read.
struct ReadOp {
    Op op;
    unsigned type;
    OpFields fields;
};

// Reads operations from a byte string that `OpWriter` wrote.
class OpReader
{
public:
    explicit OpReader(std::string_view ops) : m_ops(ops) {}

    [[nodiscard]] bool atEnd() const { return m_at >= m_ops.size(); }

    ReadOp next()
    {
        ReadOp read{Op(m_ops[m_at]), static_cast<unsigned char>(m_ops[m_at + 1]), {}};
        m_at += 2;
        if (const uint8_t payload = OpFormatDetail::payloadOf(read.op, read.type);
            payload != OpFormatDetail::noPayload)
            readPayload(opPayloads[payload].payload, read.fields);
        return read;
    }

private:
    void readPayload(const OpPayload &payload, OpFields &fields);
    uint32_t number();

    std::string_view m_ops;
    size_t m_at = 0;
};
