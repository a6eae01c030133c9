#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QVariant>

class ImageLoader;
class QTextDocument;
class QUrl;

// The pictures of one preview's document: served to its layout by resource name, fitted to the
// text's width, and swapped in when a web image arrives.
class PreviewImages : public QObject
{
    Q_OBJECT

public:
    // `document` and `loader` must outlive this object.
    PreviewImages(QTextDocument *document, ImageLoader *loader, QObject *parent = nullptr);

    // The picture for the image format named `name` (see MarkdownRenderer::imageResourceName);
    // nothing for another name.
    [[nodiscard]] QVariant resource(const QUrl &name);
    // Fits the pictures again after the text's width changed.
    void refit();

private:
    struct ServedImage {
        QImage image;     // as loaded
        qreal shownWidth; // as handed to the document
    };

    void showArrivedImage(const QString &key);
    void relayoutChangedImages();
    void relayoutImages(const QSet<QString> &resourceNames);
    [[nodiscard]] qreal fittingWidth(const QImage &image) const;
    [[nodiscard]] QPixmap fitted(ServedImage &served) const;

    QTextDocument *m_document;
    ImageLoader *m_loader;
    QHash<QString, ServedImage> m_servedImages;         // by resource name
    QHash<QString, QSet<QString>> m_resourceNamesByKey; // by the loader's cache key
    QSet<QString> m_changedImages;                      // arrived, not laid out yet
};
