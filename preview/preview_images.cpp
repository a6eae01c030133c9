#include "preview/preview_images.h"

#include "images/image_decoding.h"
#include "images/image_loader.h"
#include "markdown/image_resource_name.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>

#include <cmath>

namespace {

using namespace std::chrono_literals;

// Arrivals come in bursts (a page of images from one server); the blocks that show them are laid
// out again once per burst.
constexpr auto arrivalBatchDelay = 50ms;
constexpr auto defaultTypingPause = 600ms;
// While a window is being resized, its pictures are drawn scaled from the width they were decoded
// at; they are decoded at the new width once it has stood this long.
constexpr auto widthSettleDelay = 250ms;

} // namespace

PreviewImages::PreviewImages(QTextDocument *document, ImageLoader *loader, QObject *parent)
    : QObject(parent), m_document(document), m_loader(loader), m_typingPause(defaultTypingPause)
{
    m_arrivalBatch.setSingleShot(true);
    m_arrivalBatch.setInterval(arrivalBatchDelay);
    m_typingPauseEnd.setSingleShot(true);
    m_widthSettled.setSingleShot(true);
    m_widthSettled.setInterval(widthSettleDelay);
    connect(&m_arrivalBatch, &QTimer::timeout, this, &PreviewImages::showArrivals);
    connect(&m_typingPauseEnd, &QTimer::timeout, this, &PreviewImages::endTypingPauses);
    connect(&m_widthSettled, &QTimer::timeout, this, &PreviewImages::decodeAtSettledWidth);
    connect(m_loader, &ImageLoader::imageArrived, this, &PreviewImages::noteArrival);
    connect(m_document, &QTextDocument::contentsChange, this, &PreviewImages::takeChange);
    connect(m_document, &QTextDocument::documentLayoutChanged, this,
            &PreviewImages::drawDocumentImages);
    drawDocumentImages();
    takeChange(0, 0, m_document->characterCount());
}

void PreviewImages::drawDocumentImages()
{
    m_document->documentLayout()->registerHandler(QTextFormat::ImageObject, this);
}

QVariant PreviewImages::resource(const QUrl &name)
{
    const QString address = ImageResourceName::addressOf(name);
    if (address.isEmpty())
        return {};
    return m_loader->image(address, pixelWidth(shown(name.toString(QUrl::FullyEncoded))));
}

void PreviewImages::refit()
{
    m_widthSettling = true;
    m_widthSettled.start();
}

void PreviewImages::noteTypedChange()
{
    m_typedChange = true;
}

void PreviewImages::documentRendered()
{
    m_typedChange = false;
    if (m_nextTry && Clock::now() >= *m_nextTry)
        retryDueFailures();
}

void PreviewImages::setTypingPause(std::chrono::milliseconds pause)
{
    m_typingPause = pause;
}

QSizeF PreviewImages::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    const QString name = format.toImageFormat().name();
    Shown &image = shown(name);
    // A picture whose size is known is loaded when it is drawn: laying out a long post must not
    // bring back every picture the loader dropped.
    if (!image.typedAt && !m_loader->naturalSize(image.address))
        m_loader->request(image.address, pixelWidth(image));
    if (m_loader->hasFailed(image.address))
        noteFailure(name);
    image.laidOut = shownSize(image);
    return image.laidOut;
}

// A picture that is not at hand at its width is drawn from the nearest width at hand until it is.
void PreviewImages::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                               const QTextFormat &format)
{
    const Shown &image = shown(format.toImageFormat().name());
    const int width = pixelWidth(image);
    if (!image.typedAt && !m_widthSettling)
        m_loader->request(image.address, width);
    QImage picture = m_loader->imageAtHand(image.address, width);
    if (picture.isNull())
        picture = ImageLoader::placeholder();
    const bool scaled = picture.size() != rect.size().toSize();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    painter->drawImage(rect, picture);
    painter->restore();
}

void PreviewImages::takeChange(int position, int removed, int added)
{
    const ImageUseIndex::Change change = m_index.update(*m_document, position, removed, added);
    for (const QString &name : change.disappeared)
        noteDisappeared(name);
    for (const QString &name : change.appeared)
        noteAppeared(name);
}

// A web image typed into the text waits for the typing pause before it is fetched.
void PreviewImages::noteAppeared(const QString &name)
{
    Shown &image = shown(name);
    if (!m_typedChange || !m_loader->needsFetch(image.address))
        return;
    image.typedAt = Clock::now();
    m_typed.insert(name);
    if (!m_typingPauseEnd.isActive())
        m_typingPauseEnd.start(m_typingPause);
}

void PreviewImages::noteDisappeared(const QString &name)
{
    const auto image = m_shown.constFind(name);
    if (image == m_shown.cend())
        return;
    const QString key = ImageLoader::cacheKey(image->address);
    auto names = m_namesByKey.find(key);
    if (names != m_namesByKey.end()) {
        names->remove(name);
        if (names->isEmpty())
            m_namesByKey.erase(names);
    }
    m_failed.remove(name);
    m_typed.remove(name);
    m_shown.erase(image);
}

PreviewImages::Shown &PreviewImages::shown(const QString &name)
{
    auto image = m_shown.find(name);
    if (image == m_shown.end()) {
        const QString address = ImageResourceName::addressOf(QUrl(name));
        m_namesByKey[ImageLoader::cacheKey(address)].insert(name);
        image = m_shown.insert(name, Shown{address, {}, {}});
    }
    return *image;
}

// Pictures wider than the text are shown at the text's width; one not loaded yet takes the
// placeholder's room.
QSizeF PreviewImages::shownSize(const Shown &image)
{
    const std::optional<QSize> natural = m_loader->naturalSize(image.address);
    if (!natural)
        return ImageLoader::placeholder().size();
    const qreal textWidth = m_document->textWidth();
    return ImageDecoding::fittedSize(*natural, textWidth > 0 ? int(std::floor(textWidth)) : 0);
}

// The width in device pixels to decode `image` at: the width it is shown at, or the text's width
// while its own is not known; 0 (full scale) in a document without a width.
int PreviewImages::pixelWidth(const Shown &image) const
{
    const qreal textWidth = m_document->textWidth();
    if (textWidth <= 0)
        return 0;
    const std::optional<QSize> natural = m_loader->naturalSize(image.address);
    const qreal shownWidth =
        natural ? std::min<qreal>(natural->width(), std::floor(textWidth)) : textWidth;
    return int(std::ceil(shownWidth * qGuiApp->devicePixelRatio()));
}

void PreviewImages::noteArrival(const QString &key)
{
    if (!m_namesByKey.contains(key))
        return;
    m_arrivedKeys.insert(key);
    if (!m_arrivalBatch.isActive())
        m_arrivalBatch.start();
}

// A picture that arrives at the size it was laid out at needs drawing only; one of another size
// needs its blocks laid out again.
void PreviewImages::showArrivals()
{
    QSet<QString> resized;
    bool redraw = false;
    for (const QString &key : std::exchange(m_arrivedKeys, {})) {
        for (const QString &name : m_namesByKey.value(key)) {
            const Shown &image = m_shown[name];
            if (m_loader->hasFailed(image.address))
                noteFailure(name);
            if (image.laidOut.isEmpty())
                continue;
            if (shownSize(image) != image.laidOut)
                resized.insert(name);
            else
                redraw = true;
        }
    }
    relayout(resized);
    if (redraw)
        repaint();
}

// Laying out one range costs a pass over every block after it, and laying out the blocks in between
// costs more the more characters they hold; neighbouring images are laid out as one range when the
// text between them is short against the blocks that would otherwise be passed over twice.
void PreviewImages::relayout(const QSet<QString> &names)
{
    if (names.isEmpty())
        return;
    const std::vector<int> positions = m_index.positionsOf(names);
    const int mergeGap = 2 * m_document->blockCount();
    size_t first = 0;
    for (size_t i = 1; i <= positions.size(); ++i) {
        if (i < positions.size() && positions[i] - positions[i - 1] < mergeGap)
            continue;
        m_document->markContentsDirty(positions[first], positions[i - 1] - positions[first] + 1);
        first = i;
    }
}

// The layout's update signal is what a view repaints on; nothing has moved, so nothing is laid out.
void PreviewImages::repaint()
{
    emit m_document->documentLayout()->update();
}

void PreviewImages::noteFailure(const QString &name)
{
    const std::optional<Clock::time_point> next = m_loader->nextTry(m_shown[name].address);
    if (!next)
        return;
    m_failed.insert(name);
    if (!m_nextTry || *next < *m_nextTry)
        m_nextTry = next;
}

void PreviewImages::retryDueFailures()
{
    const Clock::time_point now = Clock::now();
    m_nextTry.reset();
    for (const QString &name : QSet<QString>(m_failed)) {
        const Shown &image = m_shown[name];
        const std::optional<Clock::time_point> next = m_loader->nextTry(image.address);
        if (next && now < *next) {
            m_nextTry = m_nextTry ? std::min(*m_nextTry, *next) : *next;
            continue;
        }
        m_failed.remove(name);
        if (next)
            m_loader->request(image.address, pixelWidth(image));
    }
}

void PreviewImages::endTypingPauses()
{
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> nextEnd;
    for (const QString &name : QSet<QString>(m_typed)) {
        Shown &image = m_shown[name];
        const Clock::time_point end = *image.typedAt + m_typingPause;
        if (now < end) {
            nextEnd = nextEnd ? std::min(*nextEnd, end) : end;
            continue;
        }
        image.typedAt.reset();
        m_typed.remove(name);
        m_loader->request(image.address, pixelWidth(image));
    }
    if (nextEnd)
        m_typingPauseEnd.start(std::chrono::ceil<std::chrono::milliseconds>(*nextEnd - now));
}

void PreviewImages::decodeAtSettledWidth()
{
    m_widthSettling = false;
    repaint();
}
