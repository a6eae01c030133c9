#include "text_difference.h"

#include <algorithm>
#include <cstring>

namespace {

// memcmp over chunks finds the first difference far faster than a loop over code units; the
// chunk where it lies is then walked.
constexpr qsizetype chunk = 512;

qsizetype commonPrefix(const QChar *a, const QChar *b, qsizetype limit)
{
    qsizetype at = 0;
    while (at + chunk <= limit && std::memcmp(a + at, b + at, chunk * sizeof(QChar)) == 0)
        at += chunk;
    while (at < limit && a[at] == b[at])
        ++at;
    return at;
}

qsizetype commonSuffix(const QChar *aEnd, const QChar *bEnd, qsizetype limit)
{
    qsizetype at = 0;
    while (at + chunk <= limit &&
           std::memcmp(aEnd - at - chunk, bEnd - at - chunk, chunk * sizeof(QChar)) == 0)
        at += chunk;
    while (at < limit && aEnd[-at - 1] == bEnd[-at - 1])
        ++at;
    return at;
}

} // namespace

TextEdit differenceOf(QStringView before, QStringView after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    const qsizetype prefix = commonPrefix(before.data(), after.data(), shorter);
    const qsizetype suffix =
        commonSuffix(before.data() + before.size(), after.data() + after.size(), shorter - prefix);
    return {prefix, before.size() - prefix - suffix, after.size() - prefix - suffix};
}
