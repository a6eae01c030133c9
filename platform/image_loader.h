#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

// Loads the images a previewed text refers to, by address. The address is cut at its first "#",
// then read by its scheme:
// - "http", "https": fetched in the background, once per process; the answer (or the failure) is
//   kept in memory for the rest of the run, so no rebuild or keystroke fetches it again;
// - "data": decoded in place; an image type gives the picture, any other type nothing;
// - "resource": the application's own resources (":/" + the path);
// - anything else: a file, a relative path taken relative to the working directory.
// What cannot be had shows as a small placeholder; so does a web image still on its way.
class ImageLoader : public QObject
{
    Q_OBJECT

public:
    // The loader shared by every preview of the process.
    [[nodiscard]] static ImageLoader &shared();

    explicit ImageLoader(QObject *parent = nullptr);
    ~ImageLoader() override;

    // The picture to show for `address` now. A web address seen for the first time starts its
    // fetch; `imageArrived` tells when the fetch has ended.
    [[nodiscard]] QImage image(const QString &address);

    // Whether `address` is a web image whose fetch has not ended yet.
    [[nodiscard]] bool isPending(const QString &address) const;

    // A web request that transfers nothing for this long is given up (the image then fails).
    void setTransferTimeout(std::chrono::milliseconds timeout);

    [[nodiscard]] static QImage placeholder();

    // The key under which `address` is loaded and cached: the address before its first "#".
    [[nodiscard]] static QString cacheKey(const QString &address);

signals:
    // The fetch of the web image under `key` (see `cacheKey`) has ended, with the picture or with
    // a failure.
    void imageArrived(const QString &key);

private:
    void fetch(const QString &key);
    void finishFetch(const QString &key, QNetworkReply *reply);
    void deliver(const QString &key, const QImage &image);

    QNetworkAccessManager *m_network;
    std::chrono::milliseconds m_transferTimeout;
    QHash<QString, QImage> m_fetched; // null image: the fetch failed
    QHash<QString, QNetworkReply *> m_inFlight;
};
