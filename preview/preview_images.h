#pragma once

#include "preview/image_use_index.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QTextObjectInterface>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <optional>

class ImageLoader;
class QTextDocument;
class QUrl;

// The pictures of one preview's document. It draws the document's images itself, so that the
// document holds no pixels: each picture comes from the image loader at the width it is shown at
// (a picture wider than the text is fitted to the text's width), and what the loader dropped from
// memory is loaded again when it is drawn. Pictures that arrive are laid out in batches, touching
// only the blocks that show them.
class PreviewImages : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using Clock = std::chrono::steady_clock;

    // `document` and `loader` must outlive this object.
    PreviewImages(QTextDocument *document, ImageLoader *loader, QObject *parent = nullptr);

    // The picture for the image format named `name` (see ImageResourceName) as it
    // stands now; nothing for another name.
    [[nodiscard]] QVariant resource(const QUrl &name);
    // Call after the text's width changed. Pictures are laid out at the new width at once, and
    // decoded anew at it once the width has stopped changing.
    void refit();
    // The next render comes from typing: a web image it brings into the document is fetched only
    // once its address has stood unchanged for a pause, and only if it is still in the document
    // then, so that a half-typed address is never fetched. Without this call, at once.
    void noteTypedChange();
    // Call after each render: images that failed are tried again once their next try is due.
    // Costs a comparison of times when none is.
    void documentRendered();

    void setTypingPause(std::chrono::milliseconds pause);

    [[nodiscard]] QSizeF intrinsicSize(QTextDocument *document, int position,
                                       const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;

private:
    struct Shown {
        QString address;
        QSizeF laidOut;                           // the size last given to the layout
        std::optional<Clock::time_point> typedAt; // waiting for the typing pause to end
    };

    void drawDocumentImages();
    void takeChange(int position, int removed, int added);
    void noteAppeared(const QString &name);
    void noteDisappeared(const QString &name);
    Shown &shown(const QString &name);
    [[nodiscard]] QSizeF shownSize(const Shown &shown);
    [[nodiscard]] int pixelWidth(const Shown &shown) const;
    void noteArrival(const QString &key);
    void showArrivals();
    void relayout(const QSet<QString> &names);
    void repaint();
    void noteFailure(const QString &name);
    void retryDueFailures();
    void endTypingPauses();
    void decodeAtSettledWidth();

    QTextDocument *m_document;
    ImageLoader *m_loader;
    ImageUseIndex m_index;
    QHash<QString, Shown> m_shown;              // by name, the images in the document
    QHash<QString, QSet<QString>> m_namesByKey; // by the loader's cache key
    QSet<QString> m_arrivedKeys;                // not shown yet
    QSet<QString> m_failed;                     // names that may be tried again
    std::optional<Clock::time_point> m_nextTry; // the earliest of theirs
    QSet<QString> m_typed;                      // names waiting for the typing pause
    bool m_typedChange = false;
    bool m_widthSettling = false;
    std::chrono::milliseconds m_typingPause;
    QTimer m_arrivalBatch;
    QTimer m_typingPauseEnd;
    QTimer m_widthSettled;
};
