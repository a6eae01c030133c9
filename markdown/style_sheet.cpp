/*
 * Builds the Markdown style sheet for a colour theme and lays one sheet over another. `fromTheme`
 * makes most text styles as copies of one body style and then changes single values, with sizes
 * and spacings largely fixed here. `mergedWith` combines the text styles of two sheets and takes
 * everything else from the upper one.
 */
#include "markdown/style_sheet.h"

namespace {

constexpr QRgb linkBlue = 0xFF2196F3;
constexpr QRgb lightBlue = 0xFFBBDEFB;
constexpr qreal inlineCodeScale = 0.85;

TextStyle bodyText(const ThemeColors &theme)
{
    TextStyle style;
    style.color = theme.bodyText;
    style.fontSize = theme.bodyTextSize;
    style.fontWeight = 400;
    return style;
}

BoxDecoration filledBox(const QColor &background, qreal cornerRadius)
{
    BoxDecoration box;
    box.background = background;
    box.cornerRadius = cornerRadius;
    return box;
}

// The light theme's text styles that underlie the headings, from the largest down.
TextStyle themeHeading(const TextStyle &body, qreal size, int weight)
{
    TextStyle style = body;
    style.fontSize = size;
    style.fontWeight = weight;
    return style;
}

} // namespace

MarkdownStyleSheet MarkdownStyleSheet::fromTheme(const ThemeColors &theme)
{
    const TextStyle body = bodyText(theme);
    const QColor divider = theme.divider;

    MarkdownStyleSheet sheet;
    sheet.p = body;
    // Heading sizes are fixed numbers: another `bodyTextSize` in the theme changes the paragraphs
    // but not these. Only the colour and other unchanged values come from `body`.
    sheet.h1 = themeHeading(body, 24, 400);
    sheet.h2 = themeHeading(body, 20, 500);
    sheet.h3 = themeHeading(body, 16, 400);
    sheet.h4 = themeHeading(body, 14, 500);
    sheet.h5 = themeHeading(body, 14, 500);
    sheet.h6 = themeHeading(body, 14, 500);
    // Set on the sheet's own default style, not on a copy of `body`, so the theme's text size and
    // colour are not written into it; `strong`, `a` and `del` are made the same way.
    sheet.em.italic = true;
    sheet.strong.fontWeight = 700;
    sheet.code = body;
    // A body size of 14 gives 11.9.
    sheet.code.fontSize = theme.bodyTextSize * inlineCodeScale;
    sheet.code.background = theme.card;
    sheet.code.fontFamily = QStringLiteral("monospace");
    sheet.blockquote = body;
    sheet.a.color = QColor::fromRgba(linkBlue);
    sheet.del.lineThrough = true;
    sheet.tableHead = body;
    sheet.tableHead.fontWeight = 600;
    sheet.tableBody = body;
    sheet.listBullet = body;
    sheet.codeBlock = body;
    // Code lines up in columns; the highlighter only adds colours on top.
    sheet.codeBlock.fontFamily = QStringLiteral("monospace");

    sheet.codeBlockDecoration = filledBox(theme.card, 2);
    sheet.codeBlockPadding = 8;
    sheet.blockquoteDecoration = filledBox(QColor::fromRgba(lightBlue), 2);
    sheet.blockquotePadding = 8;

    sheet.horizontalRuleWidth = 5;
    sheet.horizontalRuleColor = divider;

    sheet.blockSpacing = 8;
    sheet.listIndent = 24;
    sheet.listBulletPadding = 4;

    sheet.tableHeadAlignment = Qt::AlignHCenter;
    sheet.tableCellPadding = QMarginsF(16, 8, 16, 8);
    sheet.tableBorderWidth = 1;
    sheet.tableBorderColor = divider;

    sheet.frontMatterColor = theme.secondaryText;
    sheet.frontMatterRuleColor = divider;
    return sheet;
}

MarkdownStyleSheet MarkdownStyleSheet::mergedWith(const MarkdownStyleSheet &over) const
{
    // Starting from `over` means that paddings, boxes, widths and rule colours are its own, even
    // where it left them at their defaults.
    MarkdownStyleSheet merged = over;
    // A text style added to the sheet has to be listed here too, or this sheet's value for it is
    // lost in the merge.
    const auto textStyles = {&MarkdownStyleSheet::p,          &MarkdownStyleSheet::h1,
                             &MarkdownStyleSheet::h2,         &MarkdownStyleSheet::h3,
                             &MarkdownStyleSheet::h4,         &MarkdownStyleSheet::h5,
                             &MarkdownStyleSheet::h6,         &MarkdownStyleSheet::em,
                             &MarkdownStyleSheet::strong,     &MarkdownStyleSheet::code,
                             &MarkdownStyleSheet::blockquote, &MarkdownStyleSheet::a,
                             &MarkdownStyleSheet::del,        &MarkdownStyleSheet::tableHead,
                             &MarkdownStyleSheet::tableBody,  &MarkdownStyleSheet::listBullet,
                             &MarkdownStyleSheet::codeBlock};
    for (TextStyle MarkdownStyleSheet::*style : textStyles)
        merged.*style = (this->*style).mergedWith(over.*style);
    return merged;
}

const TextStyle &MarkdownStyleSheet::heading(int level) const
{
    switch (level) {
    case 1:
        return h1;
    case 2:
        return h2;
    case 3:
        return h3;
    case 4:
        return h4;
    case 5:
        return h5;
    // Any level outside 1 to 5 ends here, so 0 and 7 also get the smallest heading's style.
    default:
        return h6;
    }
}
