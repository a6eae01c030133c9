#pragma once

#include <QTextFormat>

// Properties the renderer puts on the formats it writes, read by the view that draws them.
namespace MarkdownProperty {
// Frame formats of code blocks and block quotes: the rounded box the view paints behind the frame
// (Qt's frames have no corner radius).
inline constexpr int boxBackground = QTextFormat::UserProperty + 1;   // QColor, may be invalid
inline constexpr int boxBorderWidth = QTextFormat::UserProperty + 2;  // qreal
inline constexpr int boxBorderColor = QTextFormat::UserProperty + 3;  // QColor
inline constexpr int boxCornerRadius = QTextFormat::UserProperty + 4; // qreal
// Char formats of links: the link's title.
inline constexpr int linkTitle = QTextFormat::UserProperty + 5; // QString
// Block formats of the empty, zero-height blocks that Qt needs around frames and at the document's
// ends.
inline constexpr int spacer = QTextFormat::UserProperty + 6; // bool
// Block formats of horizontal rules: the rule's colour. The view paints the rule across the block,
// as thick as the block's fixed line height.
inline constexpr int horizontalRule = QTextFormat::UserProperty + 7; // QColor
} // namespace MarkdownProperty
