/*
 * Keeps pictures and encoded answers within a byte limit by dropping the least recently used keys.
 * The hash and the use order hold the same keys, and each entry stores its place in that order, so
 * a use moves it to the back without a search. The byte total must equal the summed `cost` of the
 * entries, so each change to an entry adjusts it before evicting.
 */
#include "images/picture_cache.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Two previews of one picture at different widths (the editor's and the post browser's) must not
// evict each other's decoding; more widths than this come from a window being resized.
constexpr size_t widthsPerKey = 3;

} // namespace

PictureCache::PictureCache(qint64 limitBytes) : m_limitBytes(limitBytes)
{
}

void PictureCache::setLimit(qint64 limitBytes)
{
    m_limitBytes = limitBytes;
    evictBeyondLimit();
}

QImage PictureCache::picture(const QString &key, int width)
{
    if (!m_entries.contains(key))
        return {};
    // `touch` creates a missing entry, hence the check above: a mere lookup must not add an empty
    // one.
    for (const Picture &picture : touch(key).pictures) {
        if (picture.width == width)
            return picture.image;
    }
    return {};
}

bool PictureCache::holdsPicture(const QString &key, int width) const
{
    const auto entry = m_entries.constFind(key);
    return entry != m_entries.cend() &&
           std::any_of(entry->pictures.cbegin(), entry->pictures.cend(),
                       [width](const Picture &picture) { return picture.width == width; });
}

QImage PictureCache::nearestPicture(const QString &key, int width) const
{
    const auto entry = m_entries.constFind(key);
    if (entry == m_entries.cend())
        return {};
    const Picture *nearest = nullptr;
    for (const Picture &picture : entry->pictures) {
        // On a tie the one decoded earlier wins: with 200 and then 400 held, asking for 300 gives
        // 200.
        if (!nearest || std::abs(picture.width - width) < std::abs(nearest->width - width))
            nearest = &picture;
    }
    return nearest ? nearest->image : QImage();
}

QByteArray PictureCache::encoded(const QString &key)
{
    return m_entries.contains(key) ? touch(key).encoded : QByteArray();
}

void PictureCache::insertPicture(const QString &key, int width, const QImage &picture)
{
    Entry &entry = touch(key);
    m_usedBytes -= cost(entry);
    // The same width goes first, so replacing it pushes out no other. With 300, 400 and 500 held,
    // inserting 400 leaves 300, 500, 400, while inserting 600 drops 300.
    std::erase_if(entry.pictures, [width](const Picture &held) { return held.width == width; });
    if (entry.pictures.size() >= widthsPerKey)
        entry.pictures.erase(entry.pictures.begin());
    entry.pictures.push_back({width, picture});
    m_usedBytes += cost(entry);
    evictBeyondLimit();
}

void PictureCache::insertEncoded(const QString &key, const QByteArray &bytes)
{
    Entry &entry = touch(key);
    m_usedBytes += bytes.size() - entry.encoded.size();
    entry.encoded = bytes;
    evictBeyondLimit();
}

PictureCache::Entry &PictureCache::touch(const QString &key)
{
    auto entry = m_entries.find(key);
    if (entry == m_entries.end()) {
        m_useOrder.push_back(key);
        entry = m_entries.insert(key, Entry{std::prev(m_useOrder.end()), {}, {}});
    } else {
        // Splicing moves the list node itself, so the iterator stored in the entry stays valid.
        m_useOrder.splice(m_useOrder.end(), m_useOrder, entry->use);
    }
    return *entry;
}

void PictureCache::evictBeyondLimit()
{
    // With keys of 60, 50 and 30 bytes, oldest first, and a limit of 100, dropping the first
    // leaves 80 and the loop stops.
    while (m_usedBytes > m_limitBytes && m_useOrder.size() > 1) {
        const auto oldest = m_entries.find(m_useOrder.front());
        m_usedBytes -= cost(*oldest);
        m_entries.erase(oldest);
        m_useOrder.pop_front();
    }
}

qint64 PictureCache::cost(const Entry &entry)
{
    qint64 bytes = entry.encoded.size();
    for (const Picture &picture : entry.pictures)
        bytes += picture.image.sizeInBytes();
    return bytes;
}
