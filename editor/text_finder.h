#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Finding and replacing a needle in a text, in UTF-16 code units.
namespace TextFinder {

// Where `needle` stands in `text`, left to right and not overlapping. Nothing for an empty needle,
// or one that holds a line break (the field's find is a search within lines).
[[nodiscard]] QList<qsizetype> findAll(QStringView text, QStringView needle,
                                       Qt::CaseSensitivity sensitivity);

// `text` with the `needleLength` code units at each of `matches` (as findAll gives them) replaced
// by `replacement`, built in one pass.
[[nodiscard]] QString replaceAll(QStringView text, const QList<qsizetype> &matches,
                                 qsizetype needleLength, QStringView replacement);

// The index in `matches` of the first match that starts at or after `position`, going round to
// the first; -1 when there is none.
[[nodiscard]] qsizetype nextFrom(const QList<qsizetype> &matches, qsizetype position);
// The index of the last match that starts before `position`, going round to the last.
[[nodiscard]] qsizetype previousFrom(const QList<qsizetype> &matches, qsizetype position);

} // namespace TextFinder
