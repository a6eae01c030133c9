#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

class QApplication;
class QWidget;

// The application's looks: the light theme derived from the deep-purple swatch, the default, and
// a dark one for writing at night. Values not given by the product are the usual defaults of
// such themes. Widgets that colour something themselves take the colours of the current look and
// take them again when LookWatcher tells of a new one.
namespace Theme {

inline constexpr QRgb primaryRgb = 0xFF673AB7;
inline constexpr QRgb canvasRgb = 0xFFFAFAFA;
inline constexpr QRgb cardRgb = 0xFFFFFFFF;
inline constexpr QRgb dividerRgb = 0x1F000000;
inline constexpr QRgb bodyTextRgb = 0xDD000000;
inline constexpr QRgb secondaryTextRgb = 0x8A000000;
inline constexpr QRgb hairlineRgb = 0xFF7D7B7A; // the app's own divider lines
inline constexpr QRgb codeBoxRgb = 0xFF282C34;  // behind code, in the preview and the editor
inline constexpr int bodyTextPixelSize = 14;

enum class Look { light, dark };

// The colours of one look.
struct Colours {
    QRgb canvas; // the window and the pages
    QRgb card;   // fields and lists
    QRgb bodyText;
    QRgb secondaryText; // the status line, captions
    QRgb hintText;      // a field's hint while it is empty
    QRgb divider;
    QRgb hairline;
    QRgb appBar;    // app bars, under white titles
    QRgb accent;    // the caret, flat buttons, links and focus lines on the canvas
    QRgb highlight; // selections, under white text
    QRgb button;
    QRgb icon; // toolbar and field icons
};

[[nodiscard]] const Colours &colours(Look look);
// The colours of the look applied last.
[[nodiscard]] const Colours &colours();
[[nodiscard]] Look look();
[[nodiscard]] QPalette palette(Look look);

// Installs the Fusion style with the look's palette and the base font. Applied again with another
// look, it changes every open window at once.
void apply(QApplication &app, Look look = Look::light);

// The look in the settings store: `kest_theme`, "light" or "dark"; anything else reads as light.
inline const QString lookKey = QStringLiteral("kest_theme");
[[nodiscard]] Look lookFromStored(const std::optional<QString> &stored);
[[nodiscard]] QString storedName(Look look);

// A 1 px line in the app's divider colour; the caller fixes its width or height to 1.
[[nodiscard]] QWidget *hairline(QWidget *parent);

} // namespace Theme
