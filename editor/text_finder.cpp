/*
 * Searches once and then works on the positions found. The other functions rely on findAll's
 * ascending order without overlaps, and none searches again, so a list is good just for the text
 * it came from.
 */
#include "editor/text_finder.h"

#include "base/text_units.h"

#include <algorithm>

namespace {

bool holdsLineBreak(QStringView needle)
{
    return std::any_of(needle.begin(), needle.end(),
                       [](QChar ch) { return isLineBreak(ch.unicode()); });
}

} // namespace

QList<qsizetype> TextFinder::findAll(QStringView text, QStringView needle,
                                     Qt::CaseSensitivity sensitivity)
{
    QList<qsizetype> matches;
    if (needle.isEmpty() || needle.size() > text.size() || holdsLineBreak(needle))
        return matches;
    // Going on past the whole match finds "aa" in "aaaaa" at 0 and 2, not at 1.
    for (qsizetype at = text.indexOf(needle, 0, sensitivity); at >= 0;
         at = text.indexOf(needle, at + needle.size(), sensitivity))
        matches.append(at);
    return matches;
}

QString TextFinder::replaceAll(QStringView text, const QList<qsizetype> &matches,
                               qsizetype needleLength, QStringView replacement)
{
    QString result;
    // The exact final size: 10 units with two matches of 3 replaced by 5 make 14.
    result.reserve(text.size() + matches.size() * (replacement.size() - needleLength));
    qsizetype copied = 0;
    for (const qsizetype match : matches) {
        // Overlapping or unsorted matches would make this length negative, which sliced does not
        // allow.
        result.append(text.sliced(copied, match - copied));
        result.append(replacement);
        copied = match + needleLength;
    }
    result.append(text.sliced(copied));
    return result;
}

qsizetype TextFinder::nextFrom(const QList<qsizetype> &matches, qsizetype position)
{
    if (matches.isEmpty())
        return -1;
    const auto at = std::lower_bound(matches.begin(), matches.end(), position);
    // With matches at 3 and 8, position 3 gives index 0, 4 gives 1, and 9 goes round to 0.
    return at == matches.end() ? 0 : at - matches.begin();
}

qsizetype TextFinder::previousFrom(const QList<qsizetype> &matches, qsizetype position)
{
    if (matches.isEmpty())
        return -1;
    const auto at = std::lower_bound(matches.begin(), matches.end(), position);
    // With the same two matches, position 8 gives index 0, as a match at the position itself does
    // not count; position 3 goes round to 1.
    return at == matches.begin() ? matches.size() - 1 : (at - matches.begin()) - 1;
}
