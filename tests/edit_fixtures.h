#pragma once

#include "base/text_edit.h"

#include <QMetaType>
#include <QRandomGenerator>

#include <algorithm>

Q_DECLARE_METATYPE(TextEdit)

// An edit that turns `before` into `after` as an editing widget may tell it: the smallest one,
// widened by a few units on either side (so it takes away and puts back text that stays), with
// surrogate pairs kept whole.
inline TextEdit widenedEdit(QStringView before, QStringView after, QRandomGenerator &random)
{
    TextEdit edit = findEdit(before, after);
    const qsizetype left = std::min<qsizetype>(edit.begin, random.bounded(4));
    const qsizetype right = std::min<qsizetype>(before.size() - edit.oldEnd, random.bounded(4));
    edit.begin -= left;
    edit.oldEnd += right;
    edit.newEnd += right;
    return keepingSurrogatePairs(edit, before);
}

inline char *toString(const TextEdit &edit)
{
    return qstrdup(QStringLiteral("[%1, %2) -> [%1, %3)")
                       .arg(edit.begin)
                       .arg(edit.oldEnd)
                       .arg(edit.newEnd)
                       .toUtf8()
                       .constData());
}
