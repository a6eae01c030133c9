/*
 * Layers optional text attributes, writes them into Qt character formats, and collects the text of
 * a run tree. An unset attribute leaves the layer below alone in both merging and applying.
 */
#include "styled_run.h"

#include <QTextCharFormat>

namespace {

template <typename T> void takeIfSet(std::optional<T> &target, const std::optional<T> &source)
{
    // Tests for presence, not truth, so an italic set to false still overrides an inherited true.
    if (source)
        target = source;
}

void appendText(const StyledRun &run, QString &out)
{
    if (run.text)
        out += *run.text;
    // Depth first, into one shared string. A run "a" with children "b" and "c" gives "abc".
    for (const StyledRun &child : run.children)
        appendText(child, out);
}

} // namespace

TextStyle TextStyle::mergedWith(const TextStyle &over) const
{
    TextStyle merged = *this;
    takeIfSet(merged.color, over.color);
    takeIfSet(merged.fontSize, over.fontSize);
    takeIfSet(merged.fontWeight, over.fontWeight);
    takeIfSet(merged.italic, over.italic);
    takeIfSet(merged.background, over.background);
    takeIfSet(merged.fontFamily, over.fontFamily);
    takeIfSet(merged.lineThrough, over.lineThrough);
    return merged;
}

void TextStyle::applyTo(QTextCharFormat &format) const
{
    if (color)
        format.setForeground(*color);
    if (fontSize)
        format.setProperty(QTextFormat::FontPixelSize, qRound(*fontSize));
    if (fontWeight)
        format.setFontWeight(*fontWeight);
    if (italic)
        format.setFontItalic(*italic);
    if (background)
        format.setBackground(*background);
    if (fontFamily)
        format.setFontFamilies({*fontFamily});
    if (lineThrough)
        format.setFontStrikeOut(*lineThrough);
}

QString StyledRun::plainText() const
{
    QString out;
    appendText(*this, out);
    return out;
}
