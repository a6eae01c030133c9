/*
 * Answers at once with the best picture in memory and loads missing ones in the background. A
 * request goes through `startLoad` to a worker, or for a web address through `fetch` and
 * `decodeFetched`; both ways end in `finishLoad`, which records the outcome and emits
 * `imageArrived`. The cache, the set of running loads, the failures and the natural sizes are all
 * looked up by the address without its fragment. Callers ask again after the signal, as it carries
 * only the key and not the picture.
 */
#include "images/image_loader.h"

#include "base/background_task.h"
#include "images/image_decoding.h"
#include "images/web_fetcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

namespace {

// Covers decoded pixels and kept web answers together. At 4 bytes a pixel, a picture of 1600 by
// 1000 takes 6.4 million bytes, so about 41 of them fit.
constexpr qint64 defaultMemoryLimit = 256 * 1024 * 1024;
// Decoding holds a picture at full scale for a moment; two at a time bound that memory.
constexpr int decodingThreads = 2;
constexpr int placeholderSize = 24;

// One entry for each further try, so an image that keeps failing is loaded four times in all: the
// first time, then after 5, 20 and 60 seconds.
const std::vector<std::chrono::milliseconds> defaultRetryDelays{
    std::chrono::seconds(5), std::chrono::seconds(20), std::chrono::seconds(60)};

bool hasScheme(const QString &address, QLatin1StringView scheme)
{
    return address.startsWith(scheme, Qt::CaseInsensitive);
}

bool isWebAddress(const QString &address)
{
    return hasScheme(address, QLatin1StringView("http:")) ||
           hasScheme(address, QLatin1StringView("https:"));
}

// Decoding an address or a packaged resource again gives the same failure; a file may appear and
// a server come back.
bool mayChange(const QString &key)
{
    return !hasScheme(key, QLatin1StringView("data:")) &&
           !hasScheme(key, QLatin1StringView("resource:"));
}

} // namespace

ImageLoader &ImageLoader::shared()
{
    // The application object is the parent and deletes the loader with itself, so the first call
    // must come after that object has been created.
    static ImageLoader *loader = new ImageLoader(QCoreApplication::instance());
    return *loader;
}

ImageLoader::ImageLoader(QObject *parent)
    : QObject(parent), m_fetcher(new WebFetcher(this)), m_cache(defaultMemoryLimit),
      m_retryDelays(defaultRetryDelays)
{
    m_workers.setMaxThreadCount(decodingThreads);
}

// The fetcher goes first: an answer arriving while the rest is taken down would find it gone.
ImageLoader::~ImageLoader()
{
    delete m_fetcher;
}

QString ImageLoader::cacheKey(const QString &address)
{
    return address.section(u'#', 0, 0);
}

QImage ImageLoader::image(const QString &address, int maxWidth)
{
    request(address, maxWidth);
    const QImage picture = imageAtHand(address, maxWidth);
    return picture.isNull() ? placeholder() : picture;
}

void ImageLoader::request(const QString &address, int maxWidth)
{
    const QString key = cacheKey(address);
    const int width = decodeWidth(key, maxWidth);
    // Loads are tracked by key, not by width: while a picture loads at 300, asking for it at 600
    // starts nothing, and the caller gets that width by asking again once `imageArrived` has come.
    if (!m_cache.holdsPicture(key, width) && !m_loading.contains(key) && mayTry(key))
        startLoad(key, width);
}

QImage ImageLoader::imageAtHand(const QString &address, int maxWidth)
{
    const QString key = cacheKey(address);
    const int width = decodeWidth(key, maxWidth);
    // `picture` also marks the key as recently used, even when only another width is held, which
    // keeps images on show from being evicted first.
    const QImage picture = m_cache.picture(key, width);
    return picture.isNull() ? m_cache.nearestPicture(key, width) : picture;
}

bool ImageLoader::isReady(const QString &address, int maxWidth) const
{
    const QString key = cacheKey(address);
    return m_cache.holdsPicture(key, decodeWidth(key, maxWidth));
}

bool ImageLoader::isPending(const QString &address) const
{
    return m_loading.contains(cacheKey(address));
}

bool ImageLoader::hasFailed(const QString &address) const
{
    const QString key = cacheKey(address);
    // The failure record stays in place during a further try, so a running load has to be ruled
    // out separately.
    return m_failures.contains(key) && !m_loading.contains(key);
}

std::optional<ImageLoader::Clock::time_point> ImageLoader::nextTry(const QString &address) const
{
    const QString key = cacheKey(address);
    const auto failure = m_failures.constFind(key);
    // The count is at least 1 here, because `finishLoad` raises it as soon as it creates the
    // record. Count 1 waits for the first delay, count 3 for the third, and count 4 exceeds the
    // three defaults and gives nothing. An empty list of delays makes the first failure final.
    if (failure == m_failures.cend() || !mayChange(key) ||
        size_t(failure->count) > m_retryDelays.size())
        return std::nullopt;
    return failure->last + m_retryDelays[size_t(failure->count) - 1];
}

bool ImageLoader::needsFetch(const QString &address) const
{
    const QString key = cacheKey(address);
    // Any width held will do: a web entry keeps its encoded answer beside its pictures and is
    // evicted whole, so another width is decoded from memory without a request.
    return isWebAddress(key) && !m_cache.holds(key) && !m_loading.contains(key) && mayTry(key);
}

std::optional<QSize> ImageLoader::naturalSize(const QString &address) const
{
    const auto size = m_naturalSizes.constFind(cacheKey(address));
    return size == m_naturalSizes.cend() ? std::nullopt : std::optional<QSize>(*size);
}

void ImageLoader::setTransferTimeout(std::chrono::milliseconds timeout)
{
    m_fetcher->setStallTimeout(timeout);
}

void ImageLoader::setRequestLimits(int perServer, int total)
{
    m_fetcher->setLimits(perServer, total);
}

void ImageLoader::setRetryDelays(std::vector<std::chrono::milliseconds> delays)
{
    m_retryDelays = std::move(delays);
}

void ImageLoader::setMemoryLimit(qint64 bytes)
{
    m_cache.setLimit(bytes);
}

qint64 ImageLoader::memoryUsed() const
{
    return m_cache.usedBytes();
}

QImage ImageLoader::placeholder()
{
    static const QImage image = [] {
        QImage box(placeholderSize, placeholderSize, QImage::Format_ARGB32_Premultiplied);
        box.fill(QColor::fromRgba(0xFFE0E0E0));
        QPainter painter(&box);
        painter.setPen(QColor::fromRgba(0xFF9E9E9E));
        // With a pen one pixel wide, `drawRect` reaches one pixel past the rectangle's width and
        // height, so it is made smaller by 1 to keep the right and bottom edges inside the box.
        painter.drawRect(box.rect().adjusted(0, 0, -1, -1));
        return box;
    }();
    return image;
}

// A picture no wider than asked for is decoded at full scale, whatever width it is asked at.
int ImageLoader::decodeWidth(const QString &key, int maxWidth) const
{
    const auto natural = m_naturalSizes.constFind(key);
    // A picture 500 wide gives 0 when asked for at 600 or 800, so both share one cache entry;
    // asked for at 300 it gives 300. Until the natural size is known, the width asked for is used
    // as it is.
    return natural != m_naturalSizes.cend() && natural->width() <= maxWidth ? 0 : maxWidth;
}

bool ImageLoader::mayTry(const QString &key) const
{
    if (!m_failures.contains(key))
        return true;
    const std::optional<Clock::time_point> next = nextTry(key);
    return next && Clock::now() >= *next;
}

void ImageLoader::startLoad(const QString &key, int width)
{
    // Marked before any work starts, so that a repeated request finds it; each path from here must
    // reach `finishLoad`, or the key would stay pending and never load again.
    m_loading.insert(key);
    if (isWebAddress(key)) {
        fetch(key, width);
        return;
    }
    // The worker's function captures copies and not `this`, so it touches none of the loader's
    // state. The working directory is taken now, so a later change does not affect a load still
    // waiting in the pool.
    BackgroundTask::runOn<ImageDecoding::Decoded>(
        &m_workers, this,
        [key, width, baseDirectory = QDir::currentPath()] {
            return ImageDecoding::load(key, width, baseDirectory);
        },
        [this, key, width](const BackgroundTask::Outcome<ImageDecoding::Decoded> &outcome) {
            if (outcome.result)
                finishLoad(key, width, outcome.result->picture, outcome.result->naturalSize);
            else
                finishLoad(key, width, std::nullopt, {});
        });
}

// A web answer is kept beside its pictures, so that another width needs no second fetch.
void ImageLoader::fetch(const QString &key, int width)
{
    const QByteArray kept = m_cache.encoded(key);
    if (!kept.isEmpty()) {
        decodeFetched(key, width, kept);
        return;
    }
    m_fetcher->fetch(key, ImageDecoding::maxSourceBytes,
                     [this, key, width](const std::optional<QByteArray> &body) {
                         if (body)
                             decodeFetched(key, width, *body);
                         else
                             finishLoad(key, width, std::nullopt, {});
                     });
}

void ImageLoader::decodeFetched(const QString &key, int width, const QByteArray &bytes)
{
    BackgroundTask::runOn<ImageDecoding::Decoded>(
        &m_workers, this, [bytes, width] { return ImageDecoding::decode(bytes, width); },
        [this, key, width, bytes](const BackgroundTask::Outcome<ImageDecoding::Decoded> &outcome) {
            if (!outcome.result) {
                finishLoad(key, width, std::nullopt, {});
                return;
            }
            // Kept only once it has decoded: an answer that is no picture, such as an error page,
            // is not stored, and the next try goes to the network again.
            m_cache.insertEncoded(key, bytes);
            finishLoad(key, width, outcome.result->picture, outcome.result->naturalSize);
        });
}

void ImageLoader::finishLoad(const QString &key, int width, const std::optional<QImage> &picture,
                             QSize naturalSize)
{
    // Cleared before the signal, so that a slot asking for another width can start its load at
    // once.
    m_loading.remove(key);
    if (picture) {
        m_failures.remove(key);
        // Must precede the `decodeWidth` call below. A picture 500 wide that was loaded at 800 is
        // then stored under 0, where later lookups search; stored under 800 it would not be found.
        m_naturalSizes.insert(key, naturalSize);
        m_cache.insertPicture(key, decodeWidth(key, width), *picture);
    } else {
        // The first failure creates the record with count 0. A success removes it, so a later
        // failure starts again from the first delay.
        Failure &failure = m_failures[key];
        ++failure.count;
        failure.last = Clock::now();
    }
    emit imageArrived(key);
}
