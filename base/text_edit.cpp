#include "base/text_edit.h"

#include <QChar>

#include <algorithm>
#include <cstring>

namespace {

// Texts are compared a block at a time with memcmp, which runs at memory speed; only the block
// that differs is searched unit by unit.
constexpr qsizetype comparedBlock = 1024;

} // namespace

TextEdit findEdit(QStringView before, QStringView after)
{
    const qsizetype limit = std::min(before.size(), after.size());
    const char16_t *a = before.utf16();
    const char16_t *b = after.utf16();
    qsizetype prefix = 0;
    if (a == b) {
        prefix = limit;
    } else {
        while (prefix + comparedBlock <= limit &&
               std::memcmp(a + prefix, b + prefix, comparedBlock * sizeof(char16_t)) == 0)
            prefix += comparedBlock;
        while (prefix < limit && a[prefix] == b[prefix])
            ++prefix;
    }
    if (prefix == before.size() && prefix == after.size())
        return TextEdit{prefix, prefix, prefix};

    const char16_t *aEnd = a + before.size();
    const char16_t *bEnd = b + after.size();
    const qsizetype suffixLimit = limit - prefix;
    qsizetype suffix = 0;
    while (suffix + comparedBlock <= suffixLimit &&
           std::memcmp(aEnd - suffix - comparedBlock, bEnd - suffix - comparedBlock,
                       comparedBlock * sizeof(char16_t)) == 0)
        suffix += comparedBlock;
    while (suffix < suffixLimit && aEnd[-suffix - 1] == bEnd[-suffix - 1])
        ++suffix;
    return keepingSurrogatePairs(TextEdit{prefix, before.size() - suffix, after.size() - suffix},
                                 before);
}

// A surrogate's UTF-8 form depends on its neighbour: a pair stays on one side of the edit. The
// text around the edit is the same in both texts, so looking at `before` is enough.
TextEdit keepingSurrogatePairs(TextEdit edit, QStringView before)
{
    if (edit.isEmpty())
        return edit;
    if (edit.begin > 0 && QChar::isHighSurrogate(before[edit.begin - 1].unicode()))
        --edit.begin;
    if (edit.oldEnd < before.size() && QChar::isLowSurrogate(before[edit.oldEnd].unicode())) {
        ++edit.oldEnd;
        ++edit.newEnd;
    }
    return edit;
}

bool editTurns(const TextEdit &edit, QStringView before, QStringView after)
{
    const bool within = 0 <= edit.begin && edit.begin <= edit.oldEnd &&
                        edit.oldEnd <= before.size() && edit.begin <= edit.newEnd &&
                        edit.newEnd <= after.size() &&
                        before.size() - edit.oldEnd == after.size() - edit.newEnd;
    return within && before.first(edit.begin) == after.first(edit.begin) &&
           before.sliced(edit.oldEnd) == after.sliced(edit.newEnd);
}
