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
    const QChar *in = m_text.constData();
    const qsizetype tail = m_text.size() - from - length;
    std::memcpy(out, in, size_t(from) * sizeof(QChar));
    std::memcpy(out + from, replacement.data(), size_t(replacement.size()) * sizeof(QChar));
    std::memcpy(out + from + replacement.size(), in + from + length, size_t(tail) * sizeof(QChar));
    m_text.swap(m_spare);
}
