#pragma once

#include "images/picture_cache.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <optional>
#include <vector>

class WebFetcher;

// Loads the images a previewed text refers to, by address, away from the UI thread. The address is
// cut at its first "#", then read by its scheme:
// - "http", "https": fetched from the network, a few requests per server and a small number in
//   all at once, the rest waiting their turn;
// - "data": decoded from the address; an image type gives the picture, any other type nothing;
// - "resource": the application's own resources (":/" + the path);
// - anything else: a regular file, a relative path taken relative to the working directory.
// A picture is decoded at the width it is shown at, and kept in memory up to a limit for the whole
// process (the least recently used are dropped and loaded again when asked for), so a rebuild or a
// keystroke loads nothing again. What cannot be had shows as a small placeholder; so does what is
// still on its way. A failed image (a file not there yet, a server down) may be tried again a few
// times, each after a longer pause; never more often.
class ImageLoader : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    // The loader shared by every preview of the process.
    [[nodiscard]] static ImageLoader &shared();

    explicit ImageLoader(QObject *parent = nullptr);
    ~ImageLoader() override;

    // The picture to show now for `address`, at most `maxWidth` pixels wide (0: at full scale).
    // When it is not at hand at that width, its load starts, unless a load of the address is under
    // way or it failed and its next try is not due; meanwhile the nearest width at hand is
    // returned, or the placeholder. `imageArrived` tells when a load has ended.
    [[nodiscard]] QImage image(const QString &address, int maxWidth = 0);
    // As `image`, for a caller that draws later: only starts the load.
    void request(const QString &address, int maxWidth = 0);
    // The picture of `address` at that width, or the nearest width at hand; a null image when none
    // is. Never starts a load.
    [[nodiscard]] QImage imageAtHand(const QString &address, int maxWidth = 0);

    // Whether `image(address, maxWidth)` would return the picture at that width now.
    [[nodiscard]] bool isReady(const QString &address, int maxWidth = 0) const;
    // Whether a load of `address` is under way (or waiting for its turn).
    [[nodiscard]] bool isPending(const QString &address) const;
    // Whether the last load of `address` failed and no other is under way.
    [[nodiscard]] bool hasFailed(const QString &address) const;
    // When `address`, which failed, may be tried again; nothing when it has not failed or has no
    // tries left. Only files and web images are tried again: the rest would fail the same way.
    [[nodiscard]] std::optional<Clock::time_point> nextTry(const QString &address) const;
    // Whether asking for `address` now would send a request to the network.
    [[nodiscard]] bool needsFetch(const QString &address) const;
    // The full-scale size of the picture at `address` once it has been loaded; it stays known when
    // the picture itself is dropped from memory.
    [[nodiscard]] std::optional<QSize> naturalSize(const QString &address) const;

    // A web request that transfers nothing for this long is given up (the image then fails).
    void setTransferTimeout(std::chrono::milliseconds timeout);
    // At most `perServer` web requests to one server and `total` in all are under way at once.
    void setRequestLimits(int perServer, int total);
    // The pauses before each further try of a failed image; once they are used up, it stays failed.
    void setRetryDelays(std::vector<std::chrono::milliseconds> delays);
    // The memory the loaded pictures may take together.
    void setMemoryLimit(qint64 bytes);
    [[nodiscard]] qint64 memoryUsed() const;

    [[nodiscard]] static QImage placeholder();

    // The key under which `address` is loaded and cached: the address before its first "#".
    [[nodiscard]] static QString cacheKey(const QString &address);

signals:
    // A load of the image under `key` (see `cacheKey`) has ended, with the picture or a failure.
    void imageArrived(const QString &key);

private:
    struct Failure {
        int count = 0;
        Clock::time_point last;
    };

    [[nodiscard]] int decodeWidth(const QString &key, int maxWidth) const;
    [[nodiscard]] bool mayTry(const QString &key) const;
    void startLoad(const QString &key, int width);
    void fetch(const QString &key, int width);
    void decodeFetched(const QString &key, int width, const QByteArray &bytes);
    void finishLoad(const QString &key, int width, const std::optional<QImage> &picture,
                    QSize naturalSize);

    QThreadPool m_workers;
    WebFetcher *m_fetcher;
    PictureCache m_cache;
    QSet<QString> m_loading;
    QHash<QString, QSize> m_naturalSizes;
    QHash<QString, Failure> m_failures;
    std::vector<std::chrono::milliseconds> m_retryDelays;
};
