#pragma once

#include <QChar>
#include <QColor>
#include <QIcon>

// Glyphs of the embedded Material Icons font; the codepoints are the font's own names for them.
namespace Icons {

enum class Glyph : char16_t {
    textFields = 0xe262,
    formatBold = 0xe238,
    formatItalic = 0xe23f,
    formatQuote = 0xe244,
    link = 0xe157,
    image = 0xe3f4,
    code = 0xe86f,
    formatListBulleted = 0xe241,
    remove = 0xe15b,
    title = 0xe264,
    deleteOutline = 0xe92e,
    save = 0xe161,
    listAlt = 0xe0ee,
    settings = 0xe8b8,
    close = 0xe5cd,
    folderOpen = 0xe2c8,
    arrowBack = 0xe5c4,
    chevronLeft = 0xe5cb,
    chevronRight = 0xe5cc,
    edit = 0xe3c9,
    search = 0xe8b6,
    keyboardArrowUp = 0xe316,
    keyboardArrowDown = 0xe313,
    add = 0xe145,
};

// An icon that paints the glyph at whatever size and pixel ratio it is asked for, so it stays
// sharp on every display; in `color`, or in the icon colour of the look it is painted in.
[[nodiscard]] QIcon icon(Glyph glyph, QColor color = QColor());

// The font family of the embedded icon font; empty if it could not be loaded.
[[nodiscard]] QString fontFamily();

} // namespace Icons
