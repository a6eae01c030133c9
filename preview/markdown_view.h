#pragma once

#include "markdown/box_format.h"
#include "markdown/renderer.h"

#include <QFutureWatcher>
#include <QTextBrowser>

#include <functional>
#include <optional>

class ImageLoader;
class PreviewImages;
class QPropertyAnimation;
class QTimer;

// A read-only, non-selectable view of rendered Markdown. Links show a hand and report a click to
// the link-tap handler instead of opening anything; code blocks and block quotes sit on rounded
// boxes as wide as their content; images come from an image loader.
//
// The view itself never scrolls sideways: the lines of a code box wider than the view scroll
// inside their box, by the wheel with Shift (or a sideways wheel) over the box, or by dragging the
// thin bar the box then shows along its bottom edge.
class MarkdownView : public QTextBrowser
{
    Q_OBJECT

public:
    using LinkTapHandler =
        std::function<void(const QString &text, const QString &href, const QString &title)>;

    // Images come from `imageLoader`, or from the process's shared loader when none is given.
    explicit MarkdownView(QWidget *parent = nullptr, ImageLoader *imageLoader = nullptr);

    void setHighlighter(CodeBlockHighlighter highlighter);
    void setLinkTapHandler(LinkTapHandler handler);

    // Shows `markdown` drawn with `sheet`; see MarkdownRenderer::render. Keeps the scroll position.
    // What a long text has beyond its first screens is written in slices on later turns of the
    // event loop, none longer than a frame, as far as some screens below the view; the rest waits
    // until the view comes near it, and the scroll bar spans it meanwhile.
    void showMarkdown(const QString &markdown, const MarkdownStyleSheet &sheet,
                      const std::optional<FrontMatter> &frontMatter = std::nullopt,
                      const std::optional<TextEdit> &edit = std::nullopt);
    // The next text comes from typing: web addresses new in it are fetched only once they have
    // stood still for a moment, so a half-typed address is never asked for; and what a long text
    // still has waiting is written only once the keys pause.
    void noteTypedChange();
    // Shows one line of `notice` instead of any Markdown.
    void showNotice(const QString &notice);
    [[nodiscard]] const MarkdownRenderer &renderer() const { return m_renderer; }
    // Whether the view still writes or lays out text below what it shows on later turns. A long
    // text is written only some screens below the view; the rest waits until the view comes near.
    [[nodiscard]] bool isWritingAhead() const;

    // How wide the content would be if no line had to wrap, as far as it is laid out; `limit`
    // when it would be at least that wide, when it takes all the width it gets (tables, rules),
    // or when it has more blocks than are worth measuring (a few thousand, or a text still partly
    // waiting to be written). Usually costs a look at one block: the block that reached the limit
    // last time.
    [[nodiscard]] qreal naturalWidth(qreal limit) const;

    // A top-level element as the view shows it: [top, bottom) in content coordinates (0 at the
    // top of the content; the scroll position is the content coordinate at the view's top), and
    // its source in the rendered text.
    struct ElementExtent {
        qreal top;
        qreal bottom;
        SourceRange source;
    };
    // Where the top-level element whose source holds the text offset `offset` (UTF-16 units of the
    // rendered text) lies; between two elements, the one before. The element is laid out if it is
    // not yet. Nothing before the first element.
    // The source of the element that holds `offset` (see MarkdownRenderer::elementSourceAt).
    [[nodiscard]] std::optional<SourceRange> elementSourceAt(qsizetype offset);
    [[nodiscard]] std::optional<ElementExtent> verticalExtentOfSource(qsizetype offset);
    // The same, but only when the element is written and laid out already: it costs a lookup,
    // never a layout.
    [[nodiscard]] std::optional<ElementExtent> laidOutExtentOfSource(qsizetype offset);
    // One step, of about `milliseconds`, towards having the element of `offset` written and laid
    // out, so that the way to a far place is made over several turns of the event loop. Until the
    // view is scrolled by scrollToContentY, a change on the way there is laid out with the way.
    void prepareExtentOfSource(qsizetype offset, int milliseconds);
    // Whether a scroll started by scrollToContentY is still on its way.
    [[nodiscard]] bool isScrollAnimating() const;
    // Scrolls so that the content coordinate `y` is at the view's top: in a short animation, or at
    // once. A new call replaces an animation under way.
    void scrollToContentY(qreal y, bool animated);

    QVariant loadResource(int type, const QUrl &name) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Where a box lies, in document coordinates, with what its code needs to scroll.
    struct BoxGeometry {
        QRectF rect;
        qreal contentLeft = 0;
        qreal contentRight = 0; // where the content is cut: the box's right edge less its inset
        qreal overflow = 0;     // code: how much wider the lines are than the room they have
    };

    [[nodiscard]] bool showsHeadFirst(const QString &markdown,
                                      const std::optional<TextEdit> &edit) const;
    void showHeadThenWhole(const QString &markdown, const MarkdownStyleSheet &sheet,
                           const std::optional<FrontMatter> &frontMatter);
    void takeWholeReading();
    std::optional<QFuture<MarkdownRecording>> stopWatchingWholeReading();
    void takeWholeReadingReaching(qsizetype offset);
    void afterRendering(int scrolled);
    void tapLink();
    [[nodiscard]] qreal screenHeight() const;
    [[nodiscard]] qreal reach() const;
    void writePendingSlice();
    [[nodiscard]] bool isWrittenPastReach() const;
    bool unwritesFarBelow();
    void spanWholeText(std::optional<int> documentMaximum = std::nullopt);
    void layOutAhead();
    bool suspendsLayoutFor(int position);
    [[nodiscard]] QPointF documentPoint(QPointF viewportPoint) const;
    [[nodiscard]] BoxGeometry geometryOf(const BoxFormat &box, const QRectF &visible) const;
    [[nodiscard]] qreal measuredRight(const BoxFormat &box) const;
    [[nodiscard]] qreal unwrappedRight(const QTextBlock &block) const;
    [[nodiscard]] std::vector<BoxFormat> boxesIn(const QRectF &visible) const;
    void paintBox(QPainter &painter, const BoxFormat &box, const BoxGeometry &geometry) const;
    void paintScrollBar(QPainter &painter, const BoxFormat &box, const BoxGeometry &geometry) const;
    void paintRules(QPainter &painter, const QRectF &visible) const;
    [[nodiscard]] BoxFormat scrollingCodeBoxAt(QPointF documentPoint) const;
    void scrollCodeBox(const BoxFormat &box, qreal to);

    MarkdownRenderer m_renderer;
    PreviewImages *m_images;
    LinkTapHandler m_linkTapHandler;
    QPoint m_pressPosition;
    QPropertyAnimation *m_scrollAnimation;
    QTimer *m_pendingWriter;   // writes what a long text still has waiting, a slice per idle turn
    QTimer *m_typingPause;     // running while keys come: the waiting text is written after it
    QTimer *m_layoutAhead;     // lays out a little more below the view per idle turn
    qreal m_laidOutTo = 0;     // how far down the text is known to be laid out
    int m_documentMaximum = 0; // the scroll bar's maximum for the written part of the text
    bool m_fittingRange = false;
    bool m_unwriting = false; // taking text far below the view out again, a slice per turn
    int m_destination = -1;   // where prepareExtentOfSource is laying the way to, if anywhere
    // A long new text is parsed whole on a worker thread while the view shows it from a parse of
    // its head (the first `m_headLength` characters); the whole parse is taken in once it is
    // ready, or at once when something below the head is asked for.
    QFutureWatcher<MarkdownRecording> *m_wholeReading = nullptr;
    qsizetype m_headLength = 0;
    // The code box whose bar is being dragged, with where the drag started.
    BoxFormat m_draggedBox;
    qreal m_dragStartX = 0;
    qreal m_dragStartScrolled = 0;
    mutable int m_widestBlockPosition = -1; // a block as wide as the last limit, if any
};
