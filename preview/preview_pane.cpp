#include "preview/preview_pane.h"

#include "markdown/code_highlighter.h"
#include "preview/markdown_view.h"
#include "preview/preview_link_clicks.h"
#include "ui/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <cmath>
#include <optional>

namespace {

constexpr int inset = 5;
// Narrower than this, a view would lay a long text out a few characters per line.
constexpr int minimumLayoutWidth = 100;
constexpr int defaultLayoutWidth = 600;
constexpr qsizetype alwaysScrollingLength = 20000;
// A text longer than this (in UTF-16 units, about as many bytes of a Latin post) is not rendered:
// the preview says so instead.
constexpr qsizetype largestRenderedLength = 16 * 1024 * 1024;
constexpr qsizetype megabyte = 1024 * 1024;
constexpr QRgb white = 0xFFFFFFFF;
constexpr QRgb darkGrey = 0xFF42464B;
constexpr QRgb nearBlack = 0xFF121917;
constexpr QRgb headingBlack = 0xFF24292E;
constexpr QRgb lightGrey = 0xFFECECEC;
constexpr QRgb codeGrey = 0xFF959595;
constexpr QRgb codeBackground = Theme::codeBoxRgb;
constexpr int bold = 700;

TextStyle textStyle(qreal size, QRgb color, std::optional<int> weight = std::nullopt)
{
    TextStyle style;
    style.fontSize = size;
    style.color = QColor::fromRgba(color);
    style.fontWeight = weight;
    return style;
}

BoxDecoration roundedBox(QRgb background)
{
    BoxDecoration box;
    box.background = QColor::fromRgba(background);
    box.borderWidth = 0.3;
    box.borderColor = QColor::fromRgba(codeGrey);
    box.cornerRadius = 4;
    return box;
}

} // namespace

PreviewPane::PreviewPane(QWidget *parent) : QWidget(parent), m_view(new MarkdownView(this))
{
    m_view->setHighlighter(
        [](const QString &code) { return CodeHighlighter::formatCodeBlock(code); });
    m_view->setLinkTapHandler([](const QString &, const QString &, const QString &) {});
    new PreviewLinkClicks(m_view);
    connect(m_view->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
            this, [this](const QSizeF &size) {
                m_contentHeight = size.height();
                updateSizeHint();
            });
    rebuild(TextEdit{});
}

void PreviewPane::setData(const QString &data)
{
    setData(data, TextChange{TextChange::Kind::wholeText, findEdit(m_data, data)});
}

void PreviewPane::setData(const QString &data, const TextChange &change)
{
    m_data = data;
    if (change.kind == TextChange::Kind::typed)
        m_view->noteTypedChange();
    rebuild(change.edit);
}

PreviewLook previewLookForTheme()
{
    return Theme::look() == Theme::Look::dark ? PreviewLook::dark : PreviewLook::light;
}

void PreviewPane::setLook(PreviewLook look)
{
    m_look = look;
    rebuild(TextEdit{});
}

void PreviewPane::scrollToTop()
{
    m_view->verticalScrollBar()->setValue(0);
}

void PreviewPane::rebuild(const TextEdit &edit)
{
    m_background = backgroundColor();
    const MarkdownStyleSheet sheet = themeBase().mergedWith(styleSheet());
    widenSqueezedView();
    if (m_data.size() > largestRenderedLength) {
        m_longText = false;
        m_view->showNotice(QStringLiteral("文章过大（%1 MB），预览已停用")
                               .arg((m_data.size() + megabyte - 1) / megabyte));
        // The edits of the texts not shown are not kept: the next text shown is rewritten whole.
        m_rewritten = RewrittenText();
        fitBoxToContent();
        return;
    }
    // Front matter is shown as metadata above the post, and its lines left out of the Markdown.
    // The rewriting is line-local, so only the lines an edit touched are rewritten again.
    m_frontMatter = parseFrontMatter(m_data);
    const QString &markdown =
        m_rewritten.update(m_data, m_frontMatter ? m_frontMatter->end : 0, edit);
    // A text this long is taller than any screen; showing its scroll bar from the start saves
    // laying it out a second time when the bar would appear.
    m_longText = markdown.size() > alwaysScrollingLength;
    if (m_longText)
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->showMarkdown(markdown, sheet, m_frontMatter, m_rewritten.rewrittenEdit());
    fitBoxToContent();
}

void PreviewPane::fitBoxToContent()
{
    update();
    const QSize previousHint = m_sizeHint;
    updateSizeHint();
    // A view widened for a text that turned out no larger goes back into its box, which the
    // owner's layout leaves as it is.
    if (m_sizeHint == previousHint)
        fitViewIntoBox();
}

// An empty preview, or one its owner has not placed yet, has next to no width. Until the owner
// places it, its view gets the width it can have at most, so that a new text is laid out once at
// a sensible width instead of a few characters per line.
void PreviewPane::widenSqueezedView()
{
    if (m_view->width() >= minimumLayoutWidth)
        return;
    const QWidget *owner = parentWidget();
    const QRect area = !owner            ? QRect()
                       : owner->layout() ? owner->layout()->contentsRect()
                                         : owner->rect();
    const int areaWidth = area.width() - 2 * inset;
    m_view->resize(areaWidth >= minimumLayoutWidth ? areaWidth : defaultLayoutWidth,
                   std::max(m_view->height(), minimumLayoutWidth));
}

QSize PreviewPane::sizeHint() const
{
    return m_sizeHint;
}

QSize PreviewPane::minimumSizeHint() const
{
    return QSize(2 * inset, 2 * inset);
}

// As large as the content: its width unwrapped and its height at the width it has now, as far as
// it is laid out (a long text is laid out bit by bit, and the hint grows with it; a text long
// enough to scroll always asks for the screen's height). When the content is taller than the area
// it gets, room for the vertical scroll bar is added.
void PreviewPane::updateSizeHint()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available =
        screen ? screen->availableVirtualGeometry() : QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    qreal width = m_view->naturalWidth(available.width());
    const int areaHeight = parentWidget() ? parentWidget()->height() : QWIDGETSIZE_MAX;
    const bool scrolls = m_longText || std::ceil(m_contentHeight) + 2 * inset > areaHeight;
    if (scrolls)
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    // A text that long is taller than the screen however little of it is laid out yet, and the
    // preview keeps its height while the layout catches up after an edit.
    const qreal height = m_longText ? available.height() : m_contentHeight;
    const QSize hint(int(std::ceil(width)) + 2 * inset, int(std::ceil(height)) + 2 * inset);
    if (hint != m_sizeHint) {
        m_sizeHint = hint;
        updateGeometry();
    }
    // The bar is there exactly when the content is taller than the area. Left to the view, it
    // would appear whenever a longer text comes before the box has grown for it, narrow the text,
    // wrap it and so keep itself. Last, since it may lay the text out again and come back here.
    const Qt::ScrollBarPolicy policy = scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (m_view->verticalScrollBarPolicy() != policy)
        m_view->setVerticalScrollBarPolicy(policy);
}

void PreviewPane::fitViewIntoBox()
{
    m_view->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
}

void PreviewPane::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_background);
}

// A new height of the area is a new answer to whether the content scrolls.
void PreviewPane::resizeEvent(QResizeEvent *)
{
    fitViewIntoBox();
    updateSizeHint();
}

QColor PreviewPane::backgroundColor() const
{
    switch (m_look) {
    case PreviewLook::dark:
        return QColor::fromRgba(darkGrey);
    case PreviewLook::theme:
        return QColor::fromRgba(Theme::primaryRgb);
    case PreviewLook::light:
    default:
        return QColor::fromRgba(white);
    }
}

MarkdownStyleSheet PreviewPane::styleSheet() const
{
    switch (m_look) {
    case PreviewLook::dark:
        return darkSheet();
    case PreviewLook::theme:
        return themeSheet();
    case PreviewLook::light:
    default:
        return lightSheet();
    }
}

// Offsets of `data` lead to the preview only while the rewriting is of `data`.
bool PreviewPane::showsOffsets() const
{
    return m_rewritten.text().size() == m_data.size();
}

std::optional<PreviewPane::Place> PreviewPane::placeOfOffset(qsizetype offset)
{
    if (!showsOffsets())
        return std::nullopt;
    const qsizetype rewritten = m_rewritten.rewrittenOffset(offset);
    if (m_frontMatter && offset < m_frontMatter->end)
        return placeIn(rewritten, std::nullopt);
    return placeIn(rewritten, m_view->verticalExtentOfSource(rewritten));
}

std::optional<PreviewPane::Place> PreviewPane::laidOutPlaceOfOffset(qsizetype offset)
{
    if (!showsOffsets())
        return std::nullopt;
    const qsizetype rewritten = m_rewritten.rewrittenOffset(offset);
    if (m_frontMatter && offset < m_frontMatter->end)
        return placeIn(rewritten, std::nullopt);
    return placeIn(rewritten, m_view->laidOutExtentOfSource(rewritten));
}

void PreviewPane::prepareOffset(qsizetype offset, int milliseconds)
{
    if (showsOffsets())
        m_view->prepareExtentOfSource(m_rewritten.rewrittenOffset(offset), milliseconds);
}

std::optional<qsizetype> PreviewPane::elementOfOffset(qsizetype offset) const
{
    if (!showsOffsets())
        return std::nullopt;
    if (m_frontMatter && offset < m_frontMatter->end)
        return -1;
    const auto source = m_view->elementSourceAt(m_rewritten.rewrittenOffset(offset));
    if (!source)
        return std::nullopt;
    return source->begin;
}

// Inside its element, a place is as far down as its line is among the element's lines (counted
// in the rewritten text, where the element's source lies). The front matter is at the top.
std::optional<PreviewPane::Place>
PreviewPane::placeIn(qsizetype rewritten,
                     const std::optional<MarkdownView::ElementExtent> &element) const
{
    if (!element)
        return m_frontMatter && rewritten < m_frontMatter->end ? std::optional(Place{0, 0, 0, -1})
                                                               : std::nullopt;
    const QStringView source =
        QStringView(m_rewritten.rewritten())
            .sliced(element->source.begin, element->source.end - element->source.begin);
    const qsizetype lines = source.count(u'\n') + 1;
    const qsizetype line =
        source.first(std::clamp<qsizetype>(rewritten - element->source.begin, 0, source.size()))
            .count(u'\n');
    const qreal y = element->top + (element->bottom - element->top) * qreal(line) / qreal(lines);
    return Place{element->top, element->bottom, y, element->source.begin};
}

std::optional<std::pair<qreal, qreal>> PreviewPane::verticalExtentOfOffset(qsizetype offset)
{
    const auto place = placeOfOffset(offset);
    if (!place)
        return std::nullopt;
    return std::pair{place->top, place->bottom};
}

void PreviewPane::scrollPreviewTo(qreal y, bool animated)
{
    m_view->scrollToContentY(y, animated);
}

MarkdownStyleSheet PreviewPane::themeBase()
{
    // The current look's colours: what the preview's own sheet leaves unset (table text, the
    // front matter) must stay readable on a dark ground too.
    const Theme::Colours &colours = Theme::colours();
    return MarkdownStyleSheet::fromTheme(
        {QColor::fromRgba(colours.bodyText), Theme::bodyTextPixelSize,
         QColor::fromRgba(colours.divider), QColor::fromRgba(colours.card),
         QColor::fromRgba(colours.secondaryText)});
}

MarkdownStyleSheet PreviewPane::commonSheet()
{
    MarkdownStyleSheet sheet = themeBase();
    sheet.codeBlockDecoration = roundedBox(codeBackground);
    sheet.blockquoteDecoration = roundedBox(codeGrey);
    sheet.blockquote = textStyle(14, white);
    return sheet;
}

MarkdownStyleSheet PreviewPane::lightSheet()
{
    MarkdownStyleSheet sheet = commonSheet();
    sheet.p = textStyle(14, nearBlack);
    sheet.h1 = textStyle(30, headingBlack, bold);
    sheet.h2 = textStyle(23, nearBlack, bold);
    sheet.h3 = textStyle(18, nearBlack, bold);
    sheet.h4 = textStyle(16, nearBlack);
    sheet.h5 = textStyle(14, nearBlack);
    sheet.h6 = textStyle(14, nearBlack);
    sheet.strong = textStyle(16, nearBlack, bold);
    sheet.code = textStyle(14, codeGrey);
    return sheet;
}

MarkdownStyleSheet PreviewPane::darkSheet()
{
    MarkdownStyleSheet sheet = commonSheet();
    sheet.p = textStyle(14, white);
    sheet.h1 = textStyle(30, white, bold);
    sheet.h2 = textStyle(23, white, bold);
    sheet.h3 = textStyle(18, lightGrey, bold);
    sheet.h4 = textStyle(16, white);
    sheet.h5 = textStyle(14, white);
    sheet.h6 = textStyle(14, white);
    sheet.em = TextStyle();
    sheet.em.italic = true;
    sheet.strong = textStyle(16, white, bold);
    sheet.code = textStyle(14, codeGrey);
    return sheet;
}

MarkdownStyleSheet PreviewPane::themeSheet()
{
    return darkSheet();
}
