#include "preview/markdown_view.h"

#include "images/image_loader.h"
#include "preview/preview_images.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextTable>
#include <QTimer>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <map>

namespace {

// Boxes with more blocks than this are measured as far as they are laid out, instead of having
// the rest laid out first.
constexpr int eagerlyMeasuredBoxBlocks = 2000;
// A text of more blocks than this is taken to need all the width it gets, rather than measured
// block by block on every change.
constexpr int widthMeasuredBlocks = 2000;
// The thin bar of a code box whose lines are wider than the box.
constexpr qreal scrollBarThickness = 4;
constexpr QRgb scrollBarTrack = 0x33FFFFFF;
constexpr QRgb scrollBarThumb = 0x99FFFFFF;
// One notch of a wheel moves a code box's lines this far.
constexpr qreal wheelNotchStep = 48;
constexpr int scrollAnimationMs = 180;
// The writing part of a slice of a long text; laying it out takes about as long again.
constexpr int pendingSliceMs = 6;
// A new text at least this long (in UTF-16 units) is parsed whole on a worker thread; the view
// shows it from a parse of about this much of its head meanwhile.
constexpr qsizetype wholeReadingLength = 1024 * 1024;
constexpr qsizetype readHeadLength = 128 * 1024;
// Keys closer together than this are typing. A slice between two keys would delay the second by
// the slice and by the layout of what it wrote, which far down a long text is every block after
// the key's; the waiting text is written once the keys pause instead.
constexpr int typingPauseMs = 300;
// How far below the view the text is kept written and laid out, and how much of it one slice lays
// out, in heights of the view.
constexpr int layoutAheadScreens = 4;
constexpr int layoutSliceScreens = 2;
// Written text below the stretch kept below the view is taken out again once it holds more
// characters than this: far more than a slice of writing adds, so that the two never alternate.
constexpr int unwrittenSlack = 512 * 1024;
// Laying the document out afresh from the top is cheap while the view is at most this many
// heights of itself down.
constexpr int freshLayoutScreens = 5;

// Where the last line of `block` ends vertically; a block of fixed line height takes exactly that.
qreal blockBottom(const QAbstractTextDocumentLayout *layout, const QTextBlock &block)
{
    const QRectF rect = layout->blockBoundingRect(block);
    const QTextBlockFormat format = block.blockFormat();
    if (format.lineHeightType() == QTextBlockFormat::FixedHeight)
        return rect.top() + format.lineHeight() * std::max(block.layout()->lineCount(), 1);
    return rect.bottom();
}

bool isLaidOut(const QTextBlock &block)
{
    return !block.isVisible() || block.layout()->lineCount() > 0;
}

bool inTable(const QTextDocument *document, const QTextBlock &block)
{
    return qobject_cast<const QTextTable *>(document->frameAt(block.position())) != nullptr;
}

// How far right the lines of `block` reach; tables take the full width.
qreal linesRight(const QTextDocument *document, const QTextBlock &block)
{
    if (inTable(document, block))
        return std::numeric_limits<qreal>::max();
    const QTextLayout *layout = block.layout();
    qreal right = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        right = std::max(right, layout->position().x() + line.x() + line.naturalTextWidth());
    }
    return right;
}

// What the boxes around `box` (itself included) keep free on the right of its content.
qreal rightInsets(BoxFormat box)
{
    qreal insets = 0;
    for (; box.isValid(); box = box.outer())
        insets += box.inset();
    return insets;
}

} // namespace

MarkdownView::MarkdownView(QWidget *parent, ImageLoader *imageLoader)
    : QTextBrowser(parent), m_renderer(document()),
      m_images(
          new PreviewImages(document(), imageLoader ? imageLoader : &ImageLoader::shared(), this)),
      m_scrollAnimation(new QPropertyAnimation(verticalScrollBar(), "value", this)),
      m_pendingWriter(new QTimer(this)), m_typingPause(new QTimer(this)),
      m_layoutAhead(new QTimer(this))
{
    m_pendingWriter->setSingleShot(true);
    m_pendingWriter->setInterval(0);
    connect(m_pendingWriter, &QTimer::timeout, this, &MarkdownView::writePendingSlice);
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(typingPauseMs);
    connect(m_typingPause, &QTimer::timeout, this, [this] {
        if (m_renderer.hasPendingElements())
            m_pendingWriter->start();
    });
    m_layoutAhead->setSingleShot(true);
    m_layoutAhead->setInterval(0);
    connect(m_layoutAhead, &QTimer::timeout, this, &MarkdownView::layOutAhead);
    m_renderer.setLayoutSuspension([this](int position) { return suspendsLayoutFor(position); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_layoutAhead,
            qOverload<>(&QTimer::start));
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int maximum) { spanWholeText(maximum); });
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    // Only code scrolls sideways, inside its box; a word wider than the view breaks instead.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QScrollBar *sideways = horizontalScrollBar();
    connect(sideways, &QScrollBar::rangeChanged, this, [sideways] {
        if (sideways->maximum() != 0)
            sideways->setRange(0, 0);
    });
    m_scrollAnimation->setDuration(scrollAnimationMs);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(this, &QTextBrowser::anchorClicked, this, &MarkdownView::tapLink);
    document()->documentLayout()->installEventFilter(this);
}

// Qt lays a long document out ahead of what is shown, on a timer, in ever larger steps (up to
// 200,000 characters at a time), and every later edit then moves all the blocks laid out after it.
// The preview drops the timer's turns and lays out a bounded stretch ahead of what it shows
// instead (`layOutAhead`); the scroll bar extrapolates the rest.
bool MarkdownView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Timer || watched != document()->documentLayout())
        return QTextBrowser::eventFilter(watched, event);
    const int id = static_cast<QTimerEvent *>(event)->timerId();
    const auto *dispatcher = QAbstractEventDispatcher::instance();
    for (const QAbstractEventDispatcher::TimerInfo &timer : dispatcher->registeredTimers(watched)) {
        if (timer.timerId == id)
            return timer.interval > 0; // the lay-out-ahead timer; the other reports sizes at once
    }
    return false;
}

void MarkdownView::setHighlighter(CodeBlockHighlighter highlighter)
{
    m_renderer.setHighlighter(std::move(highlighter));
}

void MarkdownView::setLinkTapHandler(LinkTapHandler handler)
{
    m_linkTapHandler = std::move(handler);
}

void MarkdownView::showMarkdown(const QString &markdown, const MarkdownStyleSheet &sheet,
                                const std::optional<FrontMatter> &frontMatter,
                                const std::optional<TextEdit> &edit)
{
    const bool headFirst = showsHeadFirst(markdown, edit);
    // A text that comes whole makes the whole parse of the last one moot (browsing long posts):
    // it is left to finish unheeded. An edit needs the whole parse it applies to.
    if (headFirst)
        stopWatchingWholeReading();
    else
        takeWholeReading();
    const int scrolled = verticalScrollBar()->value();
    if (headFirst)
        showHeadThenWhole(markdown, sheet, frontMatter);
    else
        m_renderer.render(markdown, sheet, frontMatter, edit);
    afterRendering(scrolled);
}

void MarkdownView::afterRendering(int scrolled)
{
    // The browser's own cursor follows the edits; it must never drag the view along.
    if (textCursor().position() != 0)
        setTextCursor(QTextCursor(document()));
    verticalScrollBar()->setValue(scrolled);
    spanWholeText();
    if (m_renderer.hasPendingElements())
        m_pendingWriter->start();
    m_layoutAhead->start();
    m_images->documentRendered();
}

// A long text that comes whole (a post opened, a draft restored) would hold the window up for as
// long as md4c takes to read all of it, a tenth of a second and more for 10 MB.
bool MarkdownView::showsHeadFirst(const QString &markdown,
                                  const std::optional<TextEdit> &edit) const
{
    return markdown.size() >= wholeReadingLength && edit &&
           edit->newEnd - edit->begin >= markdown.size() / 2;
}

// The head ends at a blank line, past which no element of the first screens reaches; what the
// whole reads otherwise (a link defined further down, the element the cut ends early) is written
// again when the whole parse is taken in.
void MarkdownView::showHeadThenWhole(const QString &markdown, const MarkdownStyleSheet &sheet,
                                     const std::optional<FrontMatter> &frontMatter)
{
    const qsizetype blankLine = markdown.indexOf(QStringLiteral("\n\n"), readHeadLength);
    if (blankLine < 0) {
        m_renderer.render(markdown, sheet, frontMatter);
        return;
    }
    const QString head = markdown.first(blankLine + 1);
    m_renderer.render(head, sheet, frontMatter);
    m_headLength = head.size();
    m_wholeReading = new QFutureWatcher<MarkdownRecording>(this);
    connect(m_wholeReading, &QFutureWatcher<MarkdownRecording>::finished, this,
            &MarkdownView::takeWholeReading);
    m_wholeReading->setFuture(QtConcurrent::run([markdown] {
        MarkdownRecording whole;
        whole.update(markdown);
        return whole;
    }));
}

// Waits for the whole parse if it is not ready yet.
void MarkdownView::takeWholeReading()
{
    std::optional<QFuture<MarkdownRecording>> reading = stopWatchingWholeReading();
    if (!reading)
        return;
    const int scrolled = verticalScrollBar()->value();
    m_renderer.adopt(reading->takeResult());
    afterRendering(scrolled);
}

// The whole parse under way, if any, which no longer reports to the view.
std::optional<QFuture<MarkdownRecording>> MarkdownView::stopWatchingWholeReading()
{
    if (!m_wholeReading)
        return std::nullopt;
    QFutureWatcher<MarkdownRecording> *reading = std::exchange(m_wholeReading, nullptr);
    reading->disconnect(this);
    reading->deleteLater();
    return reading->future();
}

void MarkdownView::takeWholeReadingReaching(qsizetype offset)
{
    if (offset >= m_headLength)
        takeWholeReading();
}

std::optional<SourceRange> MarkdownView::elementSourceAt(qsizetype offset)
{
    takeWholeReadingReaching(offset);
    return m_renderer.elementSourceAt(offset);
}

void MarkdownView::noteTypedChange()
{
    m_images->noteTypedChange();
    m_typingPause->start();
}

qreal MarkdownView::screenHeight() const
{
    return std::max(viewport()->height(), 100);
}

// The bottom of the stretch below the view that is kept written and laid out, in content
// coordinates.
qreal MarkdownView::reach() const
{
    return verticalScrollBar()->value() + (1 + layoutAheadScreens) * screenHeight();
}

// A slice of laying out ahead of the view, a couple of screens at a time, up to a bounded stretch
// below it: edits there stay cheap, and scrolling finds the text laid out. Once the stretch is
// laid out, what it still lacks of the text is written.
void MarkdownView::layOutAhead()
{
    const qreal wanted = reach();
    if (m_laidOutTo >= wanted || isLaidOut(document()->lastBlock())) {
        if (unwritesFarBelow())
            m_layoutAhead->start();
        else if (m_renderer.hasPendingElements())
            m_pendingWriter->start();
        return;
    }
    m_laidOutTo = std::min(wanted, m_laidOutTo + layoutSliceScreens * screenHeight());
    document()->documentLayout()->hitTest(QPointF(0, m_laidOutTo), Qt::FuzzyHit);
    m_layoutAhead->start();
}

// Every element written is laid out once the view comes near it, and then moved by every key typed
// above it, up to the end of the text written: what waits is written only as far as the stretch
// below the view reaches, so that a key costs the same at the top, the middle or the end of a long
// text. Scrolling, which moves the stretch, writes more (see layOutAhead).
void MarkdownView::writePendingSlice()
{
    if (m_typingPause->isActive())
        return; // the pause's end starts the writer again
    if (isWrittenPastReach())
        return;
    const int scrolled = verticalScrollBar()->value();
    m_renderer.writePending(pendingSliceMs);
    verticalScrollBar()->setValue(scrolled);
    spanWholeText();
    m_layoutAhead->start();
}

// Text written far below the stretch the view keeps, when the view was there before (a jump to the
// end and back), is moved by every key typed above it: once there is much of it, it is taken out
// again, all of it, a slice per idle turn, and waits as if it had never been written. Not while the
// view is on its way to a place, which may lie down there.
bool MarkdownView::unwritesFarBelow()
{
    const int before = document()->characterCount();
    // Most texts hold less than that all told: no need to ask the layout after every key.
    if (m_destination >= 0 || (!m_unwriting && before < unwrittenSlack))
        return false;
    // The written text mostly ends about where the stretch does. Qt hit-tests a point below the
    // end by walking every block from the top (a tenth of a second in the middle of a 10 MB text).
    if (!m_unwriting && !isWrittenPastReach())
        return false;
    const int atReach = document()->documentLayout()->hitTest(QPointF(0, reach()), Qt::FuzzyHit);
    if (!m_unwriting && before - atReach < unwrittenSlack)
        return false;
    const int scrolled = verticalScrollBar()->value();
    m_unwriting = m_renderer.unwritePast(atReach, pendingSliceMs);
    verticalScrollBar()->setValue(scrolled);
    spanWholeText();
    // Nothing taken out (an element that reaches past the stretch stays whole): the writer is
    // asked instead, which finds the text written far enough.
    return document()->characterCount() != before;
}

bool MarkdownView::isWritingAhead() const
{
    return m_pendingWriter->isActive() || m_layoutAhead->isActive() || m_typingPause->isActive();
}

// An end of the written text that is not laid out lies beyond the stretch the view keeps laid out,
// or will be laid out by it: then the writer is started again.
bool MarkdownView::isWrittenPastReach() const
{
    const QTextBlock end = document()->lastBlock();
    return !isLaidOut(end) || document()->documentLayout()->blockBoundingRect(end).top() >= reach();
}

// The scroll bar spans the whole text: the written part as Qt measures it (extrapolated where it is
// not laid out yet), and below it the part still waiting, as tall for its length as the written
// part. It settles as the text is written; the position it shows stays while it does.
void MarkdownView::spanWholeText(std::optional<int> documentMaximum)
{
    if (m_fittingRange)
        return;
    if (documentMaximum)
        m_documentMaximum = *documentMaximum;
    const qreal written = m_documentMaximum + viewport()->height();
    const int maximum = m_documentMaximum + int(written * m_renderer.waitingPerWritten());
    QScrollBar *bar = verticalScrollBar();
    if (bar->maximum() == maximum)
        return;
    // A key moves the estimate by a pixel or two; the bar is not drawn again for that.
    if (!documentMaximum && m_renderer.hasPendingElements() &&
        std::abs(bar->maximum() - maximum) < screenHeight() / 2)
        return;
    m_fittingRange = true;
    bar->setRange(0, maximum);
    m_fittingRange = false;
}

// A change below what is laid out is made with the layout suspended (Qt would first lay out
// everything up to it) when laying the document out afresh is cheap: when the view is near the
// top. Text added at the end of a long text, a slice at a time, is such a change.
bool MarkdownView::suspendsLayoutFor(int position)
{
    if (verticalScrollBar()->value() > freshLayoutScreens * screenHeight())
        return false;
    // The way to where the view is being brought passes a change above it: laying the change out
    // is a part of that way, while a fresh layout would throw what was made of it away, on every
    // key typed there before the view arrives.
    if (position <= m_destination)
        return false;
    // A change where the text is laid out (where the user looks and types) is the common case,
    // told by one block; asking the layout how far it reaches walks the document.
    if (isLaidOut(document()->findBlock(position)))
        return false;
    const int laidOut =
        document()->documentLayout()->hitTest(QPointF(0, m_laidOutTo), Qt::FuzzyHit);
    if (position <= laidOut)
        return false;
    m_laidOutTo = 0;
    return true;
}

void MarkdownView::showNotice(const QString &notice)
{
    takeWholeReading();
    m_renderer.showNotice(notice);
    setTextCursor(QTextCursor(document()));
    verticalScrollBar()->setValue(0);
}

qreal MarkdownView::naturalWidth(qreal limit) const
{
    const QTextDocument *doc = document();
    if (m_widestBlockPosition >= 0) {
        const QTextBlock witness = doc->findBlock(m_widestBlockPosition);
        if (witness.isValid() && isLaidOut(witness) && unwrappedRight(witness) >= limit)
            return limit;
        m_widestBlockPosition = -1;
    }
    if (doc->blockCount() > widthMeasuredBlocks || m_renderer.hasPendingElements())
        return limit;
    qreal widest = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (!block.isVisible() || !isLaidOut(block))
            continue;
        const qreal right = unwrappedRight(block);
        if (right >= limit) {
            m_widestBlockPosition = block.position();
            return limit;
        }
        widest = std::max(widest, right);
    }
    return widest;
}

// How far right a laid-out block would reach if none of its lines had to wrap, with the insets of
// the boxes around it; tables and rules take all the width they get.
qreal MarkdownView::unwrappedRight(const QTextBlock &block) const
{
    if (inTable(document(), block) ||
        block.blockFormat().hasProperty(MarkdownProperty::horizontalRule))
        return std::numeric_limits<qreal>::max();
    const QTextLayout *layout = block.layout();
    return layout->position().x() + layout->lineAt(0).x() + layout->maximumWidth() +
           rightInsets(BoxFormat::around(block));
}

// Where the content of `box` ends on the right, nested boxes and their insets included, cut where
// the box has to end; measured once per text width, and only once its blocks are all laid out.
qreal MarkdownView::measuredRight(const BoxFormat &box) const
{
    BoxFormatState *state = box.state();
    const qreal width = document()->textWidth();
    if (state && state->measuredFor == width)
        return state->contentRight;
    const QTextBlock closing = box.closing();
    if (state && state->blockCount <= eagerlyMeasuredBoxBlocks && closing.isValid())
        document()->documentLayout()->blockBoundingRect(closing);
    const qreal room = width - rightInsets(box);
    qreal right = box.contentLeft();
    qreal widest = right;
    bool complete = closing.isValid();
    for (QTextBlock block = box.opening().next(); block.isValid() && block != closing;
         block = block.next()) {
        if (!block.isVisible())
            continue;
        if (BoxFormat::opens(block)) {
            const BoxFormat inner = BoxFormat::around(block);
            widest = std::max(widest, measuredRight(inner) + inner.inset());
            if (!inner.closing().isValid())
                break;
            block = inner.closing();
            continue;
        }
        if (!isLaidOut(block)) {
            complete = false;
            continue;
        }
        widest = std::max(widest, linesRight(document(), block));
        if (!box.holdsCode() && widest >= room) // nothing but code goes further
            break;
    }
    right = std::min(widest, room);
    if (state && complete) {
        state->measuredFor = width;
        state->contentRight = right;
        state->widestLine = widest;
    }
    return right;
}

MarkdownView::BoxGeometry MarkdownView::geometryOf(const BoxFormat &box,
                                                   const QRectF &visible) const
{
    const QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const qreal inset = box.inset();
    BoxGeometry geometry;
    geometry.contentLeft = box.contentLeft();
    geometry.contentRight = measuredRight(box);
    // Edges far outside the visible area are drawn just outside it, so that a box a thousand
    // screens long needs none of its far blocks laid out.
    const qreal margin = inset + 8;
    const QRectF openingRect = layout->blockBoundingRect(box.opening());
    const qreal top = std::max(openingRect.top(), visible.top() - margin);
    const QTextBlock closing = box.closing();
    qreal bottom = visible.bottom() + margin;
    if (closing.isValid() && isLaidOut(closing) &&
        layout->blockBoundingRect(closing).top() <= visible.bottom())
        bottom = blockBottom(layout, closing);
    geometry.rect =
        QRectF(box.left(), top, geometry.contentRight + inset - box.left(), bottom - top);
    if (const BoxFormatState *state = box.state(); state && box.holdsCode())
        geometry.overflow = std::max<qreal>(0, state->widestLine - geometry.contentRight);
    return geometry;
}

// The boxes with a block in `visible`, outer ones before the boxes they hold.
std::vector<BoxFormat> MarkdownView::boxesIn(const QRectF &visible) const
{
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    std::map<int, BoxFormat> found; // by the opening's block number
    const int first = layout->hitTest(visible.topLeft(), Qt::FuzzyHit);
    for (QTextBlock block = document()->findBlock(std::max(first, 0)); block.isValid();
         block = block.next()) {
        if (layout->blockBoundingRect(block).top() > visible.bottom())
            break;
        for (BoxFormat box = BoxFormat::around(block); box.isValid(); box = box.outer()) {
            if (!found.try_emplace(box.opening().blockNumber(), box).second)
                break;
        }
    }
    std::vector<BoxFormat> boxes;
    boxes.reserve(found.size());
    for (const auto &entry : found)
        boxes.push_back(entry.second);
    return boxes;
}

QPointF MarkdownView::documentPoint(QPointF viewportPoint) const
{
    return viewportPoint + QPointF(0, verticalScrollBar()->value());
}

QVariant MarkdownView::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return {};
    return m_images->resource(name);
}

void MarkdownView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    m_laidOutTo = 0;
    m_layoutAhead->start();
    m_images->refit();
}

void MarkdownView::mousePressEvent(QMouseEvent *event)
{
    m_pressPosition = event->position().toPoint();
    const QPointF point = documentPoint(event->position());
    if (event->button() == Qt::LeftButton) {
        const BoxFormat box = scrollingCodeBoxAt(point);
        if (box.isValid()) {
            const BoxGeometry geometry = geometryOf(box, QRectF(point, QSizeF(1, 1)));
            if (point.y() >= geometry.rect.bottom() - box.inset()) {
                m_draggedBox = box;
                m_dragStartX = point.x();
                m_dragStartScrolled = box.state()->scrolled;
                event->accept();
                return;
            }
        }
    }
    QTextBrowser::mousePressEvent(event);
}

void MarkdownView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_draggedBox.isValid()) {
        QTextBrowser::mouseMoveEvent(event);
        return;
    }
    const QPointF point = documentPoint(event->position());
    const BoxGeometry geometry = geometryOf(m_draggedBox, QRectF(point, QSizeF(1, 1)));
    const qreal track = geometry.contentRight - geometry.contentLeft;
    const qreal content = track + geometry.overflow;
    // The thumb moves with the pointer; the lines move as much farther as they are wider.
    scrollCodeBox(m_draggedBox, m_dragStartScrolled + (point.x() - m_dragStartX) * content / track);
    event->accept();
}

void MarkdownView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_draggedBox.isValid()) {
        m_draggedBox = BoxFormat();
        event->accept();
        return;
    }
    QTextBrowser::mouseReleaseEvent(event);
}

void MarkdownView::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    const bool shifted = event->modifiers() & Qt::ShiftModifier;
    const int sideways = angle.x() != 0 ? angle.x() : shifted ? angle.y() : 0;
    if (sideways == 0) {
        QTextBrowser::wheelEvent(event);
        return;
    }
    const BoxFormat box = scrollingCodeBoxAt(documentPoint(event->position()));
    if (box.isValid()) {
        const QPoint pixels = event->pixelDelta();
        const qreal step = !pixels.isNull() ? (pixels.x() != 0 ? pixels.x() : pixels.y())
                                            : sideways / 120.0 * wheelNotchStep;
        scrollCodeBox(box, box.state()->scrolled - step);
    }
    event->accept(); // the view itself never scrolls sideways
}

// The code box at `documentPoint` whose lines are wider than the box.
BoxFormat MarkdownView::scrollingCodeBoxAt(QPointF documentPoint) const
{
    const int position = document()->documentLayout()->hitTest(documentPoint, Qt::FuzzyHit);
    for (BoxFormat box = BoxFormat::around(document()->findBlock(std::max(position, 0)));
         box.isValid(); box = box.outer()) {
        if (!box.holdsCode() || !box.state())
            continue;
        const BoxGeometry geometry = geometryOf(box, QRectF(documentPoint, QSizeF(1, 1)));
        if (geometry.overflow > 0 && geometry.rect.contains(documentPoint))
            return box;
    }
    return {};
}

void MarkdownView::scrollCodeBox(const BoxFormat &box, qreal to)
{
    const BoxGeometry geometry = geometryOf(box, QRectF());
    BoxFormatState *state = box.state();
    const qreal scrolled = std::clamp<qreal>(to, 0, geometry.overflow);
    if (scrolled == state->scrolled)
        return;
    state->scrolled = scrolled;
    viewport()->update();
}

// The link under the press: its text is the run of characters sharing its address.
void MarkdownView::tapLink()
{
    if (!m_linkTapHandler)
        return;
    const QPointF point = documentPoint(m_pressPosition);
    const int position = document()->documentLayout()->hitTest(point, Qt::ExactHit);
    const QTextBlock block = document()->findBlock(position);
    QTextCharFormat link;
    QString text;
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
        if (!format.isImageFormat())
            text += fragment.text();
    }
    if (link.isAnchor())
        m_linkTapHandler(text, link.anchorHref(), link.stringProperty(MarkdownProperty::linkTitle));
}

// Boxes first, then the text; the lines of a code box wider than its box are drawn moved by the
// box's own scroll position and cut at its inset, with a thin bar along the box's bottom edge.
void MarkdownView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const qreal scrolled = verticalScrollBar()->value();
    painter.translate(0, -scrolled);
    const QRectF visible = QRectF(event->rect()).translated(0, scrolled);
    const std::vector<BoxFormat> boxes = boxesIn(visible);
    std::vector<std::pair<BoxFormat, BoxGeometry>> scrollingBoxes;
    QRegion plainText = QRegion(visible.toAlignedRect());
    painter.setRenderHint(QPainter::Antialiasing);
    for (const BoxFormat &box : boxes) {
        const BoxGeometry geometry = geometryOf(box, visible);
        paintBox(painter, box, geometry);
        if (geometry.overflow > 0) {
            scrollingBoxes.emplace_back(box, geometry);
            // Everything right of the box's left edge: its lines reach beyond the view.
            QRectF band = geometry.rect;
            band.setRight(std::max(visible.right(), band.right()));
            plainText -= band.toAlignedRect();
        }
    }
    paintRules(painter, visible);
    painter.setRenderHint(QPainter::Antialiasing, false);

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = visible;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    painter.save();
    painter.setClipRegion(plainText);
    layout->draw(&painter, context);
    painter.restore();
    for (const auto &[box, geometry] : scrollingBoxes) {
        const qreal shift = box.state()->scrolled;
        const QRectF lines(geometry.contentLeft, geometry.rect.top(),
                           geometry.contentRight - geometry.contentLeft, geometry.rect.height());
        painter.save();
        painter.setClipRect(lines);
        painter.translate(-shift, 0);
        context.clip = lines.translated(shift, 0);
        layout->draw(&painter, context);
        painter.restore();
        painter.setRenderHint(QPainter::Antialiasing);
        paintScrollBar(painter, box, geometry);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
}

// Qt's blocks have no rounded corners, so the boxes are painted here, under the text.
void MarkdownView::paintBox(QPainter &painter, const BoxFormat &box,
                            const BoxGeometry &geometry) const
{
    const QTextBlockFormat format = box.format();
    const qreal border = format.doubleProperty(MarkdownProperty::boxBorderWidth);
    const qreal radius = format.doubleProperty(MarkdownProperty::boxCornerRadius);
    const QColor background = format.property(MarkdownProperty::boxBackground).value<QColor>();
    if (background.isValid()) {
        QPainterPath path;
        path.addRoundedRect(geometry.rect, radius, radius);
        painter.fillPath(path, background);
    }
    if (border > 0) {
        const qreal halfBorder = border / 2;
        painter.setPen(
            QPen(format.property(MarkdownProperty::boxBorderColor).value<QColor>(), border));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            geometry.rect.adjusted(halfBorder, halfBorder, -halfBorder, -halfBorder), radius,
            radius);
    }
}

// A track as wide as the code's room, in the box's bottom inset, with a thumb for the part shown.
void MarkdownView::paintScrollBar(QPainter &painter, const BoxFormat &box,
                                  const BoxGeometry &geometry) const
{
    const qreal track = geometry.contentRight - geometry.contentLeft;
    const qreal content = track + geometry.overflow;
    const qreal y = geometry.rect.bottom() - (box.inset() + scrollBarThickness) / 2;
    const qreal thumb = std::max(track * track / content, 2 * scrollBarThickness);
    const qreal thumbLeft =
        geometry.contentLeft + (track - thumb) * box.state()->scrolled / geometry.overflow;
    const qreal radius = scrollBarThickness / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(scrollBarTrack));
    painter.drawRoundedRect(QRectF(geometry.contentLeft, y, track, scrollBarThickness), radius,
                            radius);
    painter.setBrush(QColor::fromRgba(scrollBarThumb));
    painter.drawRoundedRect(QRectF(thumbLeft, y, thumb, scrollBarThickness), radius, radius);
}

// A rule is a bar across its block, as thick as the block's fixed line height.
void MarkdownView::paintRules(QPainter &painter, const QRectF &visible) const
{
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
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

std::optional<MarkdownView::ElementExtent> MarkdownView::verticalExtentOfSource(qsizetype offset)
{
    takeWholeReadingReaching(offset);
    const auto element = m_renderer.documentRangeOfSource(offset);
    if (!element)
        return std::nullopt;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const QTextBlock first = document()->findBlock(element->documentStart);
    const QTextBlock last =
        document()->findBlock(std::max(element->documentStart, element->documentEnd - 1));
    return ElementExtent{layout->blockBoundingRect(first).top(), blockBottom(layout, last),
                         element->source};
}

std::optional<MarkdownView::ElementExtent> MarkdownView::laidOutExtentOfSource(qsizetype offset)
{
    takeWholeReadingReaching(offset);
    const auto element = m_renderer.documentRangeOfSource(offset, false);
    if (!element)
        return std::nullopt;
    const QTextBlock last =
        document()->findBlock(std::max(element->documentStart, element->documentEnd - 1));
    if (!isLaidOut(last))
        return std::nullopt;
    return verticalExtentOfSource(offset);
}

void MarkdownView::prepareExtentOfSource(qsizetype offset, int milliseconds)
{
    takeWholeReadingReaching(offset);
    const auto element = m_renderer.documentRangeOfSource(offset, false);
    if (!element) {
        if (m_renderer.hasPendingElements())
            m_renderer.writePending(milliseconds);
        return;
    }
    // Qt lays a document out from its top: each step reaches a stretch further down.
    QElapsedTimer timer;
    timer.start();
    const qreal stretch = layoutSliceScreens * screenHeight();
    const QTextBlock last =
        document()->findBlock(std::max(element->documentStart, element->documentEnd - 1));
    m_destination = element->documentStart;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    while (!isLaidOut(last) && timer.elapsed() < milliseconds) {
        m_laidOutTo += stretch;
        layout->hitTest(QPointF(0, m_laidOutTo), Qt::FuzzyHit);
    }
}

bool MarkdownView::isScrollAnimating() const
{
    return m_scrollAnimation->state() == QAbstractAnimation::Running;
}

void MarkdownView::scrollToContentY(qreal y, bool animated)
{
    m_destination = -1;
    m_scrollAnimation->stop();
    QScrollBar *bar = verticalScrollBar();
    const int target = std::clamp(int(y), bar->minimum(), bar->maximum());
    if (!animated) {
        bar->setValue(target);
        return;
    }
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}
