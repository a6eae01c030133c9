#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

#include <list>
#include <vector>

// The pictures an image loader holds, by key: each key's pictures decoded at the widths they are
// shown at, and for web images the answer they were decoded from, so that another width needs no
// second fetch. What it holds together stays within a limit in bytes; past it, the keys used least
// recently are dropped whole. The key used last always stays, however large.
class PictureCache
{
public:
    explicit PictureCache(qint64 limitBytes);

    void setLimit(qint64 limitBytes);
    [[nodiscard]] qint64 usedBytes() const { return m_usedBytes; }

    // The picture of `key` decoded at `width` (0: its natural size); a null image when not held.
    // Counts as a use of `key`.
    [[nodiscard]] QImage picture(const QString &key, int width);
    // Of the pictures held for `key`, the one decoded nearest to `width`; a null image when none.
    [[nodiscard]] QImage nearestPicture(const QString &key, int width) const;
    // The web answer `key` was decoded from; empty when not held. Counts as a use of `key`.
    [[nodiscard]] QByteArray encoded(const QString &key);
    [[nodiscard]] bool holds(const QString &key) const { return m_entries.contains(key); }
    [[nodiscard]] bool holdsPicture(const QString &key, int width) const;

    void insertPicture(const QString &key, int width, const QImage &picture);
    void insertEncoded(const QString &key, const QByteArray &bytes);

private:
    struct Picture {
        int width;
        QImage image;
    };
    struct Entry {
        std::list<QString>::iterator use; // its place in m_useOrder
        QByteArray encoded;
        std::vector<Picture> pictures; // the last decoded at the back
    };

    Entry &touch(const QString &key);
    void evictBeyondLimit();
    [[nodiscard]] static qint64 cost(const Entry &entry);

    qint64 m_limitBytes;
    qint64 m_usedBytes = 0;
    QHash<QString, Entry> m_entries;
    std::list<QString> m_useOrder; // the least recently used first
};
