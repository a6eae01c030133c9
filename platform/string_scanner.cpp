/*
 * Moves a position through a text by matched lengths, with accept as the one place that advances
 * it.
 */
#include "string_scanner.h"

#include <stdexcept>

StringScanner::StringScanner(QString text) : m_text(std::move(text))
{
}

bool StringScanner::scan(QStringView literal)
{
    if (!QStringView(m_text).sliced(m_position).startsWith(literal))
        return false;
    accept(literal.size());
    return true;
}

const ScanMatch &StringScanner::lastMatch() const
{
    if (!m_lastMatch)
        throw std::logic_error("StringScanner: no successful scan yet");
    return *m_lastMatch;
}

void StringScanner::accept(qsizetype length)
{
    // Comparing with the remaining length avoids an overflowing sum. In a text of 3 at position 1,
    // length 2 fits and 3 throws.
    if (length < 0 || length > m_text.size() - m_position)
        throw std::out_of_range("StringScanner: a match runs past the end of the text");
    const qsizetype start = m_position;
    m_position += length;
    m_lastMatch = ScanMatch{start, m_position, QStringView(m_text).sliced(start, length)};
}
