/*
 * Builds a heading outline from the recorded operations, without parsing the text again: an
 * element counts when its first operation enters a heading, and the same reader then goes on to
 * collect the title.
 */
#include "markdown/outline.h"

#include "markdown/op_format.h"

namespace {

// Expects `reader` just past the heading's opening; nested inline operations add only their text.
QString headingText(OpReader &reader)
{
    std::string text;
    while (!reader.atEnd()) {
        const ReadOp op = reader.next();
        if (op.op == Op::leaveBlock && op.type == MD_BLOCK_H)
            break;
        if (op.op == Op::text)
            text += op.fields.text;
    }
    // Folds whitespace runs, line breaks included, so a title is one line.
    return QString::fromUtf8(text.data(), qsizetype(text.size())).simplified();
}

} // namespace

std::vector<OutlineHeading> readOutline(const ParsedText &parsed)
{
    std::vector<OutlineHeading> headings;
    for (size_t i = 0; i < parsed.elementCount(); ++i) {
        OpReader reader(parsed.element(i));
        if (reader.atEnd())
            continue;
        const ReadOp first = reader.next();
        // A heading inside a quote or list is passed over, since its container opens first.
        if (first.op != Op::enterBlock || first.type != MD_BLOCK_H)
            continue;
        // `sources` counts UTF-16 units, so the offset fits a QString.
        headings.push_back({int(first.fields.level), headingText(reader), parsed.sources[i].begin});
    }
    return headings;
}
