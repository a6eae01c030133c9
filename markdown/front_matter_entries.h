#pragma once

#include "markdown/front_matter.h"

#include <QSet>

// Collects the entries of a front matter as a parser walks it: up to the entries and lengths
// shown, refusing a key given twice.
class FrontMatterEntries
{
public:
    explicit FrontMatterEntries(FrontMatter &result) : m_result(result) {}

    // Whether no more entries are kept; a walk may stop here.
    [[nodiscard]] bool full() const { return m_result.moreEntries; }
    // Adds `key` and `value`, both cut to the length shown. Throws std::invalid_argument when
    // `key` was added before.
    void add(const QString &key, const QString &value);
    // Whether `text` is already longer than any value shown, so building it further is wasted.
    [[nodiscard]] static bool isLongEnough(const QString &text)
    {
        return text.size() > FrontMatter::maxValueLength;
    }
    // The items of a list in one line, ", " between them, as far as any value is shown.
    template <typename Items, typename ItemText>
    [[nodiscard]] static QString joined(const Items &items, ItemText itemText)
    {
        QString text;
        for (const auto &item : items) {
            if (isLongEnough(text))
                break;
            if (!text.isEmpty())
                text += QStringLiteral(", ");
            text += itemText(item);
        }
        return text;
    }
    // `text` as shown: cut at FrontMatter::maxValueLength, never inside a surrogate pair, and
    // ended with "…" where it was cut.
    [[nodiscard]] static QString shown(QStringView text);

private:
    FrontMatter &m_result;
    QSet<QString> m_keys;
};
