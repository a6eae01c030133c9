/*
 * Derives the editor's colours from a palette: quieter tones are the text colour at lower opacity,
 * so they follow light and dark palettes alike, while code takes the default highlighter style.
 */
#include "editor/editor_style_colors.h"

#include "ui/theme.h"

#include <QPalette>

namespace {

QColor withAlpha(QColor color, int alpha)
{
    // `color` came by value, so the caller's stays unchanged.
    color.setAlpha(alpha);
    return color;
}

} // namespace

EditorStyleColors EditorStyleColors::fromPalette(const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Text);
    const CodeHighlighterStyle code = CodeHighlighterStyle::defaultStyle();
    return {
        .marks = withAlpha(text, 0x61),
        .secondary = withAlpha(text, 0x8A),
        .primary = palette.color(QPalette::Highlight),
        .link = palette.color(QPalette::Link),
        .inlineCodeBackground = withAlpha(text, 0x12),
        .codeBand = QColor::fromRgba(Theme::codeBoxRgb),
        .codeBandMarks = code.commentStyle.color.value_or(withAlpha(text, 0x61)),
        .code = code,
    };
}
