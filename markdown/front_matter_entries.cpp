/*
 * Stores each new key with its value, both cut by `shown`, and remembers a key before testing the
 * limit, so a repeated key throws even where its entry would be dropped.
 */
#include "markdown/front_matter_entries.h"

#include <stdexcept>

void FrontMatterEntries::add(const QString &key, const QString &value)
{
    if (m_keys.contains(key))
        throw std::invalid_argument("duplicate front matter key");
    m_keys.insert(key);
    if (m_result.entries.size() == FrontMatter::maxEntries) {
        m_result.moreEntries = true;
        return;
    }
    m_result.entries.append({shown(key), shown(value)});
}

QString FrontMatterEntries::shown(QStringView text)
{
    if (text.size() <= FrontMatter::maxValueLength)
        return text.toString();
    qsizetype kept = FrontMatter::maxValueLength;
    if (QChar::isHighSurrogate(text[kept - 1].unicode()))
        --kept;
    return text.first(kept).toString() + QChar(0x2026);
}
