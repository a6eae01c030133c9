#pragma once

#include <QTextFormat>

// Properties the renderer puts on the formats it writes, read by the view that draws them.
//
// Code blocks and block quotes are boxes without frames: a box is the run of blocks from an
// opening spacer (which carries the box's look) to a closing spacer, both as tall as the box's
// inset. Every block inside a box keeps, as its block's user state, how many blocks back its
// innermost box opens; an opening spacer keeps how many blocks back the box around it opens (-1 at
// the top level). So a box is found from any of its blocks without a walk over the document, and
// writing boxes costs the same whatever the number of boxes before them.
namespace MarkdownProperty {
// Block formats of box openings: the rounded box the view paints behind the box's blocks.
inline constexpr int boxBackground = QTextFormat::UserProperty + 1;   // QColor, may be invalid
inline constexpr int boxBorderWidth = QTextFormat::UserProperty + 2;  // qreal
inline constexpr int boxBorderColor = QTextFormat::UserProperty + 3;  // QColor
inline constexpr int boxCornerRadius = QTextFormat::UserProperty + 4; // qreal
// Char formats of links: the link's title.
inline constexpr int linkTitle = QTextFormat::UserProperty + 5; // QString
// Block formats of the empty blocks that carry no text: at the document's ends, around tables, and
// the openings and closings of boxes (as tall as their fixed line height).
inline constexpr int spacer = QTextFormat::UserProperty + 6; // bool
// Block formats of horizontal rules: the rule's colour. The view paints the rule across the block,
// as thick as the block's fixed line height.
inline constexpr int horizontalRule = QTextFormat::UserProperty + 7; // QColor
// Block formats of box openings: the box's left edge in document coordinates, its inset (padding
// and border) on every side, and whether it holds code, whose lines scroll sideways in the box.
inline constexpr int boxLeft = QTextFormat::UserProperty + 8;  // qreal
inline constexpr int boxInset = QTextFormat::UserProperty + 9; // qreal
inline constexpr int codeBox = QTextFormat::UserProperty + 10; // bool
// Block formats of box closings.
inline constexpr int boxClosing = QTextFormat::UserProperty + 11; // bool
} // namespace MarkdownProperty
