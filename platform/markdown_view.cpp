/*
 * Shows rendered Markdown in a text browser and paints what Qt's frames cannot: rounded boxes and
 * horizontal rules. `showMarkdown` lets the renderer write the document and then tells the image
 * helper, which also answers the document's requests for pictures. On a paint, boxes and rules are
 * drawn first from properties on the frame and block formats, and the base class puts the text on
 * top. The geometry helpers work in document coordinates, so scroll offsets are added or taken off
 * where widget coordinates come in. A click on a link reaches the tap handler by way of the
 * remembered press position.
 */
#include "markdown_view.h"

#include "image_loader.h"
#include "preview_images.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>

namespace {

// The innermost table that `frame` is, or lies in, below `outer`.
const QTextFrame *enclosingTable(const QTextFrame *frame, const QTextFrame *outer)
{
    // `outer` itself is never returned, even if it is a table; with a null `outer` the walk goes
    // up to the root frame.
    for (const QTextFrame *f = frame; f && f != outer; f = f->parentFrame()) {
        if (qobject_cast<const QTextTable *>(f))
            return f;
    }
    return nullptr;
}

// What the boxes between `frame` and `outer` (both excluded) add on the right of their content.
qreal innerBoxPadding(const QTextFrame *frame, const QTextFrame *outer)
{
    qreal padding = 0;
    // The walk begins with `frame` itself, so its own padding and margin count, and it gives 0
    // when `frame` is `outer`.
    for (const QTextFrame *f = frame; f && f != outer; f = f->parentFrame())
        padding += f->frameFormat().padding() + f->frameFormat().rightMargin();
    return padding;
}

// Where the content of `frame` starts and ends horizontally, in document coordinates: frames
// stack from the left edge of the text, each inset by its margin, border and padding. Read from
// the formats, so that nothing has to be laid out for it.
qreal contentLeft(const QTextFrame *frame)
{
    qreal left = 0;
    for (const QTextFrame *f = frame; f; f = f->parentFrame()) {
        const QTextFrameFormat format = f->frameFormat();
        left += format.leftMargin() + format.border() + format.padding();
    }
    return left;
}

// Mirrors `contentLeft` from the other side. In a text width of 400, a single frame with border 1
// and padding 10 ends its content at 389.
qreal contentRightEdge(const QTextFrame *frame, qreal textWidth)
{
    qreal right = textWidth;
    for (const QTextFrame *f = frame; f; f = f->parentFrame()) {
        const QTextFrameFormat format = f->frameFormat();
        right -= format.rightMargin() + format.border() + format.padding();
    }
    return right;
}

// Where the last line of `block` ends vertically; a block of fixed line height takes exactly that.
qreal blockBottom(const QAbstractTextDocumentLayout *layout, const QTextBlock &block)
{
    const QRectF rect = layout->blockBoundingRect(block);
    const QTextBlockFormat format = block.blockFormat();
    // Three lines of fixed height 20 in a block that starts at 100 end at 160.
    if (format.lineHeightType() == QTextBlockFormat::FixedHeight)
        return rect.top() + format.lineHeight() * block.layout()->lineCount();
    return rect.bottom();
}

// The right end of the widest line, relative to the block's layout, so callers add the left edge
// of the frame. It is 0 while the block has no lines.
qreal linesRight(const QTextLayout *layout)
{
    qreal right = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        right = std::max(right, line.x() + line.naturalTextWidth());
    }
    return right;
}

// The presence of the property decides, not its value, so a box with radius 0 is still a box.
bool isBox(const QTextFrame *frame)
{
    return frame->frameFormat().hasProperty(MarkdownProperty::boxCornerRadius);
}

} // namespace

MarkdownView::MarkdownView(QWidget *parent, ImageLoader *imageLoader)
    : QTextBrowser(parent), m_renderer(document()),
      m_images(
          new PreviewImages(document(), imageLoader ? imageLoader : &ImageLoader::shared(), this))
{
    // Otherwise the browser would load the link's target in place of the preview. `anchorClicked`
    // is still emitted, and `tapLink` relies on it.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    // The viewport has a fill of its own; with both off, the parent's background shows behind the
    // text.
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, &MarkdownView::tapLink);
}

// Takes effect at the next `showMarkdown`, which then writes every element anew even if the text
// is the same.
void MarkdownView::setHighlighter(MarkdownRenderer::Highlighter highlighter)
{
    m_renderer.setHighlighter(std::move(highlighter));
}

void MarkdownView::setLinkTapHandler(LinkTapHandler handler)
{
    m_linkTapHandler = std::move(handler);
}

void MarkdownView::showMarkdown(const QString &markdown, const MarkdownStyleSheet &sheet)
{
    m_renderer.render(markdown, sheet);
    // Runs after every render, including one that found nothing to write.
    m_images->documentRendered();
}

void MarkdownView::noteTypedChange()
{
    m_images->noteTypedChange();
}

// The width the text would take without wrapping, capped at `limit`. A table or a rule fills
// whatever width it gets, so one of them is enough to ask for the limit. An empty document gives
// 0.
qreal MarkdownView::naturalWidth(qreal limit) const
{
    const QTextDocument *doc = document();
    qreal widest = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (!block.isVisible())
            continue;
        const QTextFrame *frame = doc->frameAt(block.position());
        if (enclosingTable(frame, nullptr) ||
            block.blockFormat().hasProperty(MarkdownProperty::horizontalRule))
            return limit;
        const QTextLayout *layout = block.layout();
        // `maximumWidth` means nothing before the layout has run, so the result can grow once more
        // blocks are laid out.
        if (layout->lineCount() == 0) // not laid out yet
            continue;
        // A block whose content starts at 12, with 200 of unwrapped text and 12 of box padding on
        // the right, needs 224.
        widest =
            std::max(widest, contentLeft(frame) + layout->lineAt(0).x() + layout->maximumWidth() +
                                 innerBoxPadding(frame, doc->rootFrame()));
        if (widest >= limit)
            return limit;
    }
    return widest;
}

QVariant MarkdownView::loadResource(int type, const QUrl &name)
{
    // Other types get nothing, where the base class would try to read the name as a file.
    if (type != QTextDocument::ImageResource)
        return {};
    return m_images->resource(name);
}

void MarkdownView::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, so that the images are refitted against the new size.
    QTextBrowser::resizeEvent(event);
    m_images->refit();
}

void MarkdownView::mousePressEvent(QMouseEvent *event)
{
    // `anchorClicked` comes with the release and carries no position, so the press is remembered
    // for `tapLink`.
    m_pressPosition = event->position().toPoint();
    QTextBrowser::mousePressEvent(event);
}

// The link under the press: its text is the run of characters sharing its address.
void MarkdownView::tapLink()
{
    if (!m_linkTapHandler)
        return;
    const QPointF point =
        m_pressPosition + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // Gives -1 where no text lies under the point; the block is then invalid, the loop finds
    // nothing and the handler is not called.
    const int position = document()->documentLayout()->hitTest(point, Qt::ExactHit);
    const QTextBlock block = document()->findBlock(position);
    QTextCharFormat link;
    QString text;
    // One link can span several fragments, since a change of format splits it. In "see the docs
    // now" with "the docs" linked and "docs" in italics, a press at 9 collects "the " and "docs";
    // the fragment at 12 lies past the press and ends the search.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (!format.isAnchor() || (link.isAnchor() && format.anchorHref() != link.anchorHref())) {
            if (link.isAnchor() && position < fragment.position())
                break;
            link = QTextCharFormat();
            text.clear();
            continue;
        }
        if (!link.isAnchor())
            link = format;
        // An image's fragment holds just a placeholder character, so a link around nothing but an
        // image has an empty text.
        if (!format.isImageFormat())
            text += fragment.text();
    }
    if (link.isAnchor())
        m_linkTapHandler(text, link.anchorHref(), link.stringProperty(MarkdownProperty::linkTitle));
}

void MarkdownView::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before the base class opens its own on the same
        // viewport; Qt allows one at a time.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
        painter.translate(-scrolled);
        const QRectF visible = QRectF(event->rect()).translated(scrolled);
        paintBoxes(painter, document()->rootFrame(), visible);
        paintRules(painter, visible);
    }
    QTextBrowser::paintEvent(event);
}

// Qt's frames have no rounded corners, so the boxes are painted here, under the text. A box is as
// wide as its content.
void MarkdownView::paintBoxes(QPainter &painter, const QTextFrame *frame,
                              const QRectF &visible) const
{
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    // A box is filled before its children are visited, so nested boxes lie on top of it.
    for (QTextFrame *child : frame->childFrames()) {
        if (!isBox(child))
            continue;
        const QTextFrameFormat format = child->frameFormat();
        const qreal inset = format.padding() + format.border();
        const qreal top =
            layout->blockBoundingRect(document()->findBlock(child->firstPosition())).top() - inset;
        // Relies on child frames coming in document order: once one starts below the visible part,
        // so do those after it.
        if (top > visible.bottom())
            break;
        const qreal bottom =
            blockBottom(layout, document()->findBlock(child->lastPosition())) + inset;
        // A box that ends above the visible part is skipped together with the boxes inside it, but
        // later ones may still show.
        if (bottom < visible.top())
            continue;
        // `contentLeft` already includes this box's own border and padding; taking the inset off
        // again gives the outer edge.
        const qreal left = contentLeft(child) - inset;
        const QRectF box(left, top, contentRight(child) - left, bottom - top);
        const qreal border = format.doubleProperty(MarkdownProperty::boxBorderWidth);
        const qreal radius = format.doubleProperty(MarkdownProperty::boxCornerRadius);
        const QColor background = format.property(MarkdownProperty::boxBackground).value<QColor>();
        if (background.isValid()) {
            QPainterPath path;
            path.addRoundedRect(box, radius, radius);
            painter.fillPath(path, background);
        }
        if (border > 0) {
            // A pen paints half its width to each side of the path. Moving a border of 2 inwards
            // by 1 keeps all of it inside the box.
            const qreal halfBorder = border / 2;
            painter.setPen(
                QPen(format.property(MarkdownProperty::boxBorderColor).value<QColor>(), border));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(halfBorder, halfBorder, -halfBorder, -halfBorder),
                                    radius, radius);
        }
        paintBoxes(painter, child, visible);
    }
}

// A rule is a bar across its block, as thick as the block's fixed line height.
void MarkdownView::paintRules(QPainter &painter, const QRectF &visible) const
{
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    // Starts at the block nearest to the top of the visible part instead of the document's first;
    // a miss of -1 becomes 0.
    const int first = layout->hitTest(visible.topLeft(), Qt::FuzzyHit);
    for (QTextBlock block = document()->findBlock(std::max(first, 0)); block.isValid();
         block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        if (rect.top() > visible.bottom())
            break;
        const QTextBlockFormat format = block.blockFormat();
        if (!format.hasProperty(MarkdownProperty::horizontalRule) || !block.isVisible())
            continue;
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), format.lineHeight()),
                         format.property(MarkdownProperty::horizontalRule).value<QColor>());
    }
}

// The right edge of `frame`'s content plus its padding; tables count with their full width. The
// frame's blocks get laid out if they are not yet.
qreal MarkdownView::contentRight(const QTextFrame *frame) const
{
    const QTextDocument *doc = document();
    qreal right = contentLeft(frame);
    // The range from first to last position also takes in the blocks of nested frames.
    for (QTextBlock block = doc->findBlock(frame->firstPosition());
         block.isValid() && block.position() <= frame->lastPosition(); block = block.next()) {
        if (!block.isVisible())
            continue;
        const QTextFrame *blockFrame = doc->frameAt(block.position());
        qreal blockRight;
        if (const QTextFrame *table = enclosingTable(blockFrame, frame)) {
            // The lines in a cell do not tell how wide the table is, so the room in the frame
            // around it is used, and padding is added from that frame outwards.
            blockFrame = table->parentFrame();
            blockRight = contentRightEdge(blockFrame, doc->textWidth());
        } else {
            blockRight = contentLeft(blockFrame) + linesRight(block.layout());
        }
        // Take a quote within a quote, each with padding 12 only: its content starts at 24, so a
        // line of 200 ends at 224. The inner padding makes 236, and the outer one, added at the
        // return, 248.
        right = std::max(right, blockRight + innerBoxPadding(blockFrame, frame));
    }
    return right + frame->frameFormat().padding();
}
