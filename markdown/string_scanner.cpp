/*
 * Takes over the text that matches point into, and throws on behalf of the scanner's inline
 * checks.
 */
#include "markdown/string_scanner.h"

#include <stdexcept>

StringScanner::StringScanner(QString text) : m_text(std::move(text))
{
}

void StringScanner::throwNoMatchYet()
{
    throw std::logic_error("StringScanner: no successful scan yet");
}

void StringScanner::throwPastTheEnd()
{
    throw std::out_of_range("StringScanner: a match runs past the end of the text");
}
