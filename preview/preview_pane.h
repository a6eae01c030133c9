#pragma once

#include "markdown/front_matter.h"
#include "markdown/style_sheet.h"
#include "preview/markdown_view.h"
#include "preview/rewritten_text.h"
#include "ui/text_holder.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

// Which look the preview takes: its values are the numbers older settings used for them, and any
// other number gives the light look.
enum class PreviewLook { light = 0, dark = 1, theme = 2 };

// The look that goes with the application's current look: the dark preview in the dark theme.
[[nodiscard]] PreviewLook previewLookForTheme();

// The styled, read-only preview of one Markdown text. Its owner sets `data` and `look` on
// each of its rebuilds; every such call rebuilds the preview. The preview sits in a box with an
// inset of 5 in the background colour, as large as its content and scrolling vertically where the
// owner's area (aligned to its top centre) is smaller.
class PreviewPane : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewPane(QWidget *parent = nullptr);

    [[nodiscard]] const QString &data() const { return m_data; }
    [[nodiscard]] PreviewLook look() const { return m_look; }
    // The text to show, as the owner holds it (before its image links are rewritten), put in
    // whole: its pictures are fetched at once. Compares it with the text shown before, to find
    // what changed.
    void setData(const QString &data);
    // The text `change` made of the one shown before: only what its edit touched is rewritten and
    // parsed again. A typed change fetches a web picture new in it only once its address has
    // stood still (see MarkdownView::noteTypedChange), so a half-typed address is never asked for.
    void setData(const QString &data, const TextChange &change);
    void setLook(PreviewLook look);
    // The sheet every look is laid over, derived from the application's theme.
    [[nodiscard]] static MarkdownStyleSheet themeBase();
    // Shows the start of the text.
    void scrollToTop();

    // Where a place of `data` shows in the preview, in the preview's content coordinates (see
    // `scrollPreviewTo`).
    struct Place {
        qreal top;              // of the top-level element that holds it
        qreal bottom;           // of that element
        qreal y;                // of the place itself, by its line within the element
        qsizetype elementStart; // the element's source start, which tells elements apart
    };
    // Where the UTF-16 offset `offset` of `data` shows: in the top-level element whose source
    // holds it (between two elements, the one before), laid out first if it is not yet; inside a
    // long element, at the height its line has among the element's lines. Nothing before the
    // first element or when the preview shows no text.
    [[nodiscard]] std::optional<Place> placeOfOffset(qsizetype offset);
    // [top, bottom) of the element `placeOfOffset` finds.
    [[nodiscard]] std::optional<std::pair<qreal, qreal>> verticalExtentOfOffset(qsizetype offset);
    // The same place, but only when its element is written and laid out already; never costs a
    // layout. `prepareOffset` takes a step of about `milliseconds` towards it.
    [[nodiscard]] std::optional<Place> laidOutPlaceOfOffset(qsizetype offset);
    void prepareOffset(qsizetype offset, int milliseconds);
    // Which top-level element holds `offset`, by its source start (-1 for the front matter): a
    // lookup that writes and lays out nothing.
    [[nodiscard]] std::optional<qsizetype> elementOfOffset(qsizetype offset) const;
    // Scrolls the preview so that the content coordinate `y` is at its top, in a short animation
    // or at once.
    void scrollPreviewTo(qreal y, bool animated);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] std::optional<Place>
    placeIn(qsizetype rewritten, const std::optional<MarkdownView::ElementExtent> &element) const;
    [[nodiscard]] bool showsOffsets() const;
    // `edit` made the text of the one last shown.
    void rebuild(const TextEdit &edit);
    void widenSqueezedView();
    void fitBoxToContent();
    void updateSizeHint();
    void fitViewIntoBox();

    [[nodiscard]] QColor backgroundColor() const;
    [[nodiscard]] MarkdownStyleSheet styleSheet() const;
    [[nodiscard]] static MarkdownStyleSheet commonSheet();
    [[nodiscard]] static MarkdownStyleSheet lightSheet();
    [[nodiscard]] static MarkdownStyleSheet darkSheet();
    [[nodiscard]] static MarkdownStyleSheet themeSheet();

    QString m_data;
    std::optional<FrontMatter> m_frontMatter; // of m_data
    RewrittenText m_rewritten;                // of m_data, kept up to date line by line
    PreviewLook m_look = PreviewLook::light;
    QColor m_background;
    MarkdownView *m_view;
    qreal m_contentHeight = 0; // as far as the view has laid it out
    bool m_longText = false;   // scrolls however little of it is laid out yet
    QSize m_sizeHint;
};
