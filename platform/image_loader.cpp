/*
 * Answers a picture address with an image at once, downloading web pictures in the background.
 * Data, resource and file addresses are decoded on the spot at each call; a web address gives its
 * stored result or a placeholder while it is fetched. A download passes from fetch to finishFetch,
 * is decoded on a worker thread and ends in deliver, which stores the result and emits
 * imageArrived. The key stays in m_inFlight along that whole path, which prevents a second request
 * for the same picture.
 */
#include "image_loader.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

namespace {

constexpr std::chrono::milliseconds defaultTransferTimeout{30000};
// A larger answer is no picture for a preview; it is dropped instead of filling the memory.
constexpr qint64 maxDownloadBytes = 64 * 1024 * 1024;
constexpr int placeholderSize = 24;

bool hasScheme(const QString &address, QLatin1StringView scheme)
{
    return address.startsWith(scheme, Qt::CaseInsensitive);
}

bool isWebAddress(const QString &address)
{
    return hasScheme(address, QLatin1StringView("http:")) ||
           hasScheme(address, QLatin1StringView("https:"));
}

// What a picture that is neither loaded nor missing looks like: nothing at all.
QImage nothing()
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// "data:[<type>][;base64],<payload>": an image type gives its picture, any other type nothing.
QImage dataImage(const QString &address)
{
    const qsizetype comma = address.indexOf(u',');
    if (comma < 0)
        return ImageLoader::placeholder();
    // Skips the 5 characters of "data:". For "data:image/png;base64,AAAA" the comma is at 21, so
    // the 16 characters "image/png;base64" remain.
    const QString meta = address.mid(5, comma - 5);
    const QString type = meta.section(u';', 0, 0).trimmed();
    if (!type.startsWith(QLatin1StringView("image/"), Qt::CaseInsensitive))
        return nothing();
    const QString payload = address.mid(comma + 1);
    const QByteArray bytes = meta.endsWith(QLatin1StringView(";base64"), Qt::CaseInsensitive)
                                 ? QByteArray::fromBase64(payload.toLatin1())
                                 : QByteArray::fromPercentEncoding(payload.toUtf8());
    const QImage image = QImage::fromData(bytes);
    return image.isNull() ? ImageLoader::placeholder() : image;
}

QImage resourceImage(const QString &address)
{
    QString path = QUrl(address).path();
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    const QImage image(QStringLiteral(":/") + path);
    return image.isNull() ? ImageLoader::placeholder() : image;
}

QImage fileImage(const QString &address)
{
    // A plain path may be percent-encoded as well: "my%20cat.png" opens "my cat.png".
    const QString path = hasScheme(address, QLatin1StringView("file:"))
                             ? QUrl(address).toLocalFile()
                             : QUrl::fromPercentEncoding(address.toUtf8());
    const QImage image(path);
    return image.isNull() ? ImageLoader::placeholder() : image;
}

} // namespace

ImageLoader &ImageLoader::shared()
{
    // Created on first use as a child of the application object, which must exist by then and
    // deletes the loader with itself.
    static ImageLoader *loader = new ImageLoader(QCoreApplication::instance());
    return *loader;
}

ImageLoader::ImageLoader(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)),
      m_transferTimeout(defaultTransferTimeout)
{
}

ImageLoader::~ImageLoader() = default;

QString ImageLoader::cacheKey(const QString &address)
{
    // Drops the fragment, so "a.png#left" and "a.png#right" share one download and one result.
    return address.section(u'#', 0, 0);
}

QImage ImageLoader::image(const QString &address)
{
    const QString key = cacheKey(address);
    if (isWebAddress(key)) {
        const auto fetched = m_fetched.constFind(key);
        // A failed download is stored as a null image, so it shows the placeholder from then on
        // and is not requested again.
        if (fetched != m_fetched.cend())
            return fetched->isNull() ? placeholder() : *fetched;
        if (!m_inFlight.contains(key))
            fetch(key);
        return placeholder();
    }
    if (hasScheme(key, QLatin1StringView("data:")))
        return dataImage(key);
    if (hasScheme(key, QLatin1StringView("resource:")))
        return resourceImage(key);
    return fileImage(key);
}

bool ImageLoader::isPending(const QString &address) const
{
    // True from the start of the request until deliver, so decoding counts as pending too.
    return m_inFlight.contains(cacheKey(address));
}

void ImageLoader::setTransferTimeout(std::chrono::milliseconds timeout)
{
    m_transferTimeout = timeout;
}

QImage ImageLoader::placeholder()
{
    static const QImage image = [] {
        QImage box(placeholderSize, placeholderSize, QImage::Format_ARGB32_Premultiplied);
        box.fill(QColor::fromRgba(0xFFE0E0E0));
        QPainter painter(&box);
        painter.setPen(QColor::fromRgba(0xFF9E9E9E));
        // A one-pixel outline reaches one pixel past the rectangle's width and height; shrinking
        // 24 to 23 keeps the right and bottom edges inside the box.
        painter.drawRect(box.rect().adjusted(0, 0, -1, -1));
        return box;
    }();
    return image;
}

void ImageLoader::fetch(const QString &key)
{
    QNetworkRequest request{QUrl(key)};
    request.setTransferTimeout(int(m_transferTimeout.count()));
    QNetworkReply *reply = m_network->get(request);
    m_inFlight.insert(key, reply);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Aborting still emits finished, with an error set, so an oversized answer ends as a
        // failed download.
        if (received > maxDownloadBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { finishFetch(key, reply); });
}

// Decoding a large picture takes a while; it runs on a worker thread and the result comes back to
// this thread, unless the loader is gone by then.
void ImageLoader::finishFetch(const QString &key, QNetworkReply *reply)
{
    reply->deleteLater();
    // Keeps the key marked as in flight during decoding, but lets go of the reply, which is about
    // to be deleted.
    m_inFlight.insert(key, nullptr);
    if (reply->error() != QNetworkReply::NoError) {
        deliver(key, QImage());
        return;
    }
    const QByteArray bytes = reply->readAll();
    const QPointer<ImageLoader> loader(this);
    QThreadPool::globalInstance()->start([bytes, key, loader] {
        const QImage image = QImage::fromData(bytes);
        // Runs the delivery on the application object's thread. The loader is checked there, not
        // on the worker, as it may have been destroyed during decoding.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [image, key, loader] {
            if (loader)
                loader->deliver(key, image);
        });
    });
}

void ImageLoader::deliver(const QString &key, const QImage &image)
{
    // Both maps are updated before the signal, so a slot that calls image() gets the final result
    // and isPending() is already false.
    m_inFlight.remove(key);
    m_fetched.insert(key, image);
    emit imageArrived(key);
}
