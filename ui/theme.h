#pragma once

#include <QColor>

class QApplication;
class QWidget;

// The application's light theme, derived from the deep-purple swatch. Values not given by the
// product are the usual light-theme defaults.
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

// Installs the Fusion style with the theme's palette and the base font.
void apply(QApplication &app);

// A 1 px line in the app's divider colour; the caller fixes its width or height to 1.
[[nodiscard]] QWidget *hairline(QWidget *parent);

} // namespace Theme
