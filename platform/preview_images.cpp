/*
 * Serves a document's pictures by resource name and keeps them matched to the text's width. A
 * layout request goes through resource, which asks the loader for the image and remembers it under
 * its name and the loader's cache key. When the loader later announces a key, the names filed
 * under it get the new image, and a queued call marks their fragments dirty. A width change takes
 * the same last step through refit.
 */
#include "preview_images.h"

#include "image_loader.h"
#include "markdown_renderer.h"

#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <cmath>

PreviewImages::PreviewImages(QTextDocument *document, ImageLoader *loader, QObject *parent)
    : QObject(parent), m_document(document), m_loader(loader)
{
    connect(m_loader, &ImageLoader::imageArrived, this, &PreviewImages::showArrivedImage);
}

QVariant PreviewImages::resource(const QUrl &name)
{
    // An empty address marks a name that is not a picture of ours; returning here keeps it out of
    // both tables.
    const QString address = MarkdownRenderer::imageAddress(name);
    if (address.isEmpty())
        return {};
    const QString resourceName = name.toString(QUrl::FullyEncoded);
    ServedImage &served = m_servedImages[resourceName];
    served.image = m_loader->image(address);
    // Several resource names can share one cache key, so an arrival has to reach each of them.
    m_resourceNamesByKey[ImageLoader::cacheKey(address)].insert(resourceName);
    return fitted(served);
}

// Pictures wider than the text are shown at the text's width.
qreal PreviewImages::fittingWidth(const QImage &image) const
{
    // The text width is not positive while no width is set, and the picture then keeps its own.
    // With a width of 400.6, an 800 pixel picture gets 400 and a 300 pixel one stays at 300.
    const qreal textWidth = m_document->textWidth();
    return textWidth > 0 ? std::min<qreal>(image.width(), std::floor(textWidth)) : image.width();
}

QPixmap PreviewImages::fitted(ServedImage &served) const
{
    const qreal width = fittingWidth(served.image);
    served.shownWidth = width;
    if (width < served.image.width())
        return QPixmap::fromImage(served.image.scaledToWidth(int(width), Qt::SmoothTransformation));
    return QPixmap::fromImage(served.image);
}

// Arrivals come in bursts (a page of images failing at once); the blocks that show them are laid
// out again once per burst.
void PreviewImages::showArrivedImage(const QString &key)
{
    // A non-empty set means a relayout call is already queued, so this must be read before the
    // loop adds names.
    const bool relayoutScheduled = !m_changedImages.isEmpty();
    for (const QString &name : m_resourceNamesByKey.value(key)) {
        ServedImage &served = m_servedImages[name];
        const QImage arrived = m_loader->image(MarkdownRenderer::imageAddress(QUrl(name)));
        // Equal cache keys mean the same image data is already shown, so no relayout is due.
        if (arrived.cacheKey() == served.image.cacheKey())
            continue;
        served.image = arrived;
        m_document->addResource(QTextDocument::ImageResource, QUrl(name), fitted(served));
        m_changedImages.insert(name);
    }
    if (!relayoutScheduled && !m_changedImages.isEmpty())
        QMetaObject::invokeMethod(this, &PreviewImages::relayoutChangedImages,
                                  Qt::QueuedConnection);
}

void PreviewImages::relayoutChangedImages()
{
    // Emptying the set first lets the next arrival queue a new call.
    relayoutImages(std::exchange(m_changedImages, {}));
}

void PreviewImages::refit()
{
    QSet<QString> refitted;
    for (auto it = m_servedImages.begin(); it != m_servedImages.end(); ++it) {
        // Pictures whose fitted width did not change, such as those narrower than the text, are
        // neither rescaled nor laid out again.
        if (fittingWidth(it->image) == it->shownWidth)
            continue;
        m_document->addResource(QTextDocument::ImageResource, QUrl(it.key()), fitted(*it));
        refitted.insert(it.key());
    }
    relayoutImages(refitted);
}

void PreviewImages::relayoutImages(const QSet<QString> &resourceNames)
{
    if (resourceNames.isEmpty())
        return;
    QTextDocument *doc = m_document;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() && resourceNames.contains(format.toImageFormat().name()))
                doc->markContentsDirty(fragment.position(), fragment.length());
        }
    }
}
