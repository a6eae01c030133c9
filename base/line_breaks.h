#pragma once

#include <QString>
#include <QStringView>

// The editor works in line feeds. A text written elsewhere may break its lines with "\r\n", a lone
// "\r" or U+2029, which the text field can only show as line feeds; these helpers give such a text
// in its line-feed form and count offsets between the two forms. "\r\n" is one break of two units
// that becomes one; the other breaks keep their offsets.
namespace LineBreaks {

// Whether `text` breaks a line with anything but a line feed.
[[nodiscard]] bool holdsOtherBreaks(QStringView text);

// `text` with every break a line feed; the same string when it holds no other break.
[[nodiscard]] QString toLineFeeds(const QString &text);

// Where `offset` into `text` lies in its line-feed form. An offset between "\r" and "\n" lies
// before that break; an offset past the end stays past it by as much.
[[nodiscard]] int toLineFeedOffset(QStringView text, int offset);

// Where `offset` into the line-feed form of `text` lies in `text`; the inverse of
// toLineFeedOffset for offsets that do not split a "\r\n".
[[nodiscard]] int fromLineFeedOffset(QStringView text, int offset);

} // namespace LineBreaks
