/*
 * Keeps one process-wide look and turns its colour table into a Qt palette. Applying a look
 * records it, restyles the application and then announces it through LookWatcher. Lookups that are
 * given a look depend on that argument alone; those without one answer for the look applied last,
 * which is light until the first call.
 */
#include "ui/theme.h"

#include "ui/look_watcher.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

constexpr Theme::Colours lightColours{
    .canvas = Theme::canvasRgb,
    .card = Theme::cardRgb,
    .bodyText = Theme::bodyTextRgb,
    .secondaryText = Theme::secondaryTextRgb,
    .hintText = 0x7F3F3D56,
    .divider = Theme::dividerRgb,
    .hairline = Theme::hairlineRgb,
    .appBar = Theme::primaryRgb,
    .accent = Theme::primaryRgb,
    .highlight = Theme::primaryRgb,
    .button = 0xFFEFEFEF,
    .icon = 0x8A000000,
};

// Material's dark surfaces, with the swatch's lighter shades where purple stands on them.
constexpr Theme::Colours darkColours{
    .canvas = 0xFF121212,
    .card = 0xFF1E1E1E,
    .bodyText = 0xDEFFFFFF,
    .secondaryText = 0xB3FFFFFF,
    .hintText = 0x80FFFFFF,
    .divider = 0x1FFFFFFF,
    .hairline = 0xFF5C5B5A,
    .appBar = 0xFF4527A0,
    .accent = 0xFFB39DDB,
    .highlight = 0xFF5E35B1,
    .button = 0xFF2C2C2C,
    .icon = 0xB3FFFFFF,
};

Theme::Look currentLook = Theme::Look::light;

const QString lightName = QStringLiteral("light");
const QString darkName = QStringLiteral("dark");

// The top byte of each constant is its alpha, which QColor's own QRgb constructor would ignore.
// Here 0xDEFFFFFF stays white at alpha 222 of 255, about 87 % opaque.
QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

// Fusion's own colours for buttons, bevels and frames are light ones.
void setDarkRoles(QPalette &palette)
{
    palette.setColor(QPalette::Button, rgba(darkColours.button));
    palette.setColor(QPalette::PlaceholderText, rgba(darkColours.hintText));
    palette.setColor(QPalette::Light, rgba(0xFF3A3A3A));
    palette.setColor(QPalette::Midlight, rgba(0xFF303030));
    palette.setColor(QPalette::Mid, rgba(0xFF242424));
    palette.setColor(QPalette::Dark, rgba(0xFF0C0C0C));
    palette.setColor(QPalette::Shadow, rgba(0xFF000000));
    palette.setColor(QPalette::AlternateBase, rgba(0xFF262626));
    palette.setColor(QPalette::ToolTipBase, rgba(0xFF2C2C2C));
    palette.setColor(QPalette::ToolTipText, rgba(darkColours.bodyText));
    palette.setColor(QPalette::BrightText, Qt::white);
    // Only the disabled group is written, so enabled text keeps the body colour; 0x61 is alpha 97
    // of 255, about 38 %.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, rgba(0x61FFFFFF));
}

} // namespace

const Theme::Colours &Theme::colours(Look look)
{
    return look == Look::dark ? darkColours : lightColours;
}

const Theme::Colours &Theme::colours()
{
    return colours(currentLook);
}

Theme::Look Theme::look()
{
    return currentLook;
}

QPalette Theme::palette(Look look)
{
    // The factory gives the style to its caller, so it is deleted once its palette has been taken
    // by value. That palette supplies the roles not set below.
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    QPalette palette = fusion->standardPalette();
    delete fusion;
    const Colours &c = colours(look);
    palette.setColor(QPalette::Window, rgba(c.canvas));
    palette.setColor(QPalette::Base, rgba(c.card));
    palette.setColor(QPalette::Highlight, rgba(c.highlight));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, rgba(c.accent));
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, rgba(c.bodyText));
    // Must follow the loop above: setColor without a group writes all groups, so the loop would
    // overwrite the fainter disabled text set here.
    if (look == Look::dark)
        setDarkRoles(palette);
    return palette;
}

void Theme::apply(QApplication &app, Look look)
{
    // Set before the signal below, since a receiver that calls colours() in response would
    // otherwise read the previous look.
    currentLook = look;
    // When Fusion already runs, a change of look keeps the style object. A style passed to
    // setStyle belongs to the application.
    if (app.style()->name().compare(QStringLiteral("Fusion"), Qt::CaseInsensitive) != 0)
        app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(palette(look));
    emit LookWatcher::instance().lookApplied();

    QFont font = app.font();
    font.setPixelSize(bodyTextPixelSize);
    app.setFont(font);
}

Theme::Look Theme::lookFromStored(const std::optional<QString> &stored)
{
    // A missing value never equals a string and the comparison is case-sensitive, so both nullopt
    // and "Dark" give light.
    return stored == darkName ? Look::dark : Look::light;
}

QString Theme::storedName(Look look)
{
    return look == Look::dark ? darkName : lightName;
}

QWidget *Theme::hairline(QWidget *parent)
{
    auto *line = new QWidget(parent);
    // A plain QWidget paints no background by itself; auto-fill uses its Window role, hence the
    // role set below.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(hairlineRgb));
    line->setPalette(palette);
    return line;
}
