#pragma once

#include <QColor>

#include <cmath>

// The contrast of text on its ground as the accessibility guidelines define it: readable text
// stands at 4.5:1 or more.
namespace Contrast {

inline double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double luminance(QColor color)
{
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) +
           0.0722 * channel(color.blue());
}

// `color` as it shows over `background`, its alpha blended in.
inline QColor over(QColor color, QColor background)
{
    const double a = color.alphaF();
    const auto mix = [a](int top, int bottom) { return qRound(top * a + bottom * (1 - a)); };
    return QColor(mix(color.red(), background.red()), mix(color.green(), background.green()),
                  mix(color.blue(), background.blue()));
}

// The contrast ratio of text in `text` on `background`, as the accessibility guidelines define it.
inline double contrast(QColor text, QColor background)
{
    const double a = luminance(over(text, background));
    const double b = luminance(background);
    return (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05);
}

} // namespace Contrast
