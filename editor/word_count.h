#pragma once

#include "base/text_edit.h"

#include <QString>
#include <QStringView>

#include <optional>

// The length of a text as the status line gives it: each CJK ideograph, kana or hangul syllable
// counts one, and so does each run of other letters or digits (with their combining marks).
namespace WordCount {

[[nodiscard]] qsizetype count(QStringView text);

// Minutes to read `units` at 300 a minute, rounded up, at least 1.
[[nodiscard]] qsizetype readingMinutes(qsizetype units);

} // namespace WordCount

// The count of a text that changes a little at a time, kept up to date by counting again only
// around each change.
class RunningWordCount
{
public:
    // The count of `text`, which `edit` made of the text of the last call (found by comparing the
    // two when not given); costs what changed.
    qsizetype update(const QString &text, const std::optional<TextEdit> &edit = std::nullopt);
    [[nodiscard]] qsizetype value() const { return m_count; }

private:
    QString m_text;
    qsizetype m_count = 0;
};
