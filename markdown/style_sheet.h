#pragma once

#include "markdown/styled_run.h"

#include <QColor>
#include <QMarginsF>

// A box drawn behind a block (code blocks, block quotes): fill, an outline on all four sides and
// rounded corners.
struct BoxDecoration {
    QColor background; // invalid: no fill
    qreal borderWidth = 0;
    QColor borderColor;
    qreal cornerRadius = 0;

    bool operator==(const BoxDecoration &) const = default;
};

// What the base sheet takes from the application's theme; the theme itself is the app's business.
struct ThemeColors {
    QColor bodyText;
    qreal bodyTextSize = 14;
    QColor divider;
    QColor card;
    QColor secondaryText;
};

// How the preview draws each kind of Markdown element. The renderer is handed the effective
// sheet: one the preview lays over the theme-derived base (`fromTheme`) with `mergedWith`.
struct MarkdownStyleSheet {
    TextStyle p;
    TextStyle h1;
    TextStyle h2;
    TextStyle h3;
    TextStyle h4;
    TextStyle h5;
    TextStyle h6;
    TextStyle em;
    TextStyle strong;
    TextStyle code; // inline code
    TextStyle blockquote;
    TextStyle a;
    TextStyle del;
    TextStyle tableHead;
    TextStyle tableBody;
    TextStyle listBullet;
    TextStyle codeBlock; // under the highlighter's runs

    BoxDecoration codeBlockDecoration;
    qreal codeBlockPadding = 0;
    BoxDecoration blockquoteDecoration;
    qreal blockquotePadding = 0;

    qreal horizontalRuleWidth = 0;
    QColor horizontalRuleColor;

    qreal blockSpacing = 0;
    qreal listIndent = 0;
    qreal listBulletPadding = 0;

    Qt::Alignment tableHeadAlignment = Qt::AlignLeft;
    QMarginsF tableCellPadding;
    qreal tableBorderWidth = 0;
    QColor tableBorderColor;

    QColor frontMatterColor; // the keys and values of the table above the post
    QColor frontMatterRuleColor;

    // The sheet derived from the application theme: what every element looks like unless a sheet
    // laid over it says otherwise.
    [[nodiscard]] static MarkdownStyleSheet fromTheme(const ThemeColors &theme);

    // This sheet with `over` laid on top: each element's text style is merged attribute by
    // attribute (`over` wins where it sets one); decorations, paddings and sizes come from `over`.
    [[nodiscard]] MarkdownStyleSheet mergedWith(const MarkdownStyleSheet &over) const;

    // The style of heading level 1 to 6.
    [[nodiscard]] const TextStyle &heading(int level) const;

    bool operator==(const MarkdownStyleSheet &) const = default;
};
