#include "base/spliced_text.h"

#include <cstring>

void SplicedText::replace(qsizetype from, qsizetype length, QStringView replacement)
{
    const qsizetype size = m_text.size() - length + replacement.size();
    if (!m_spare.isDetached() || m_spare.capacity() < size) {
        m_spare = QString();
        m_spare.reserve(size + size / 16);
    }
    m_spare.resize(size);
    QChar *out = m_spare.data();
    // An empty part may come as a null pointer, which memcpy may not be given even for nothing.
    const auto put = [&out](const QChar *part, qsizetype partLength) {
        if (partLength > 0)
            std::memcpy(out, part, size_t(partLength) * sizeof(QChar));
        out += partLength;
    };
    const QChar *in = m_text.constData();
    put(in, from);
    put(replacement.data(), replacement.size());
    put(in + from + length, m_text.size() - from - length);
    m_text.swap(m_spare);
}
