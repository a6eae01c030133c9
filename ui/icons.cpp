/*
 * Makes QIcons out of characters of an embedded font. icon() puts a codepoint and a colour into an
 * icon engine, which draws the character as text at whatever size is requested. The engine gets
 * its font from fontFamily(), which loads it on first use and keeps the result.
 */
#include "ui/icons.h"

#include "base/report_unhandled.h"
#include "ui/theme.h"

#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>

// Stands outside the namespace below because Q_INIT_RESOURCE cannot be used inside one.
static void initFontResource()
{
    Q_INIT_RESOURCE(fonts);
}

namespace {

class GlyphIconEngine : public QIconEngine
{
public:
    GlyphIconEngine(QChar glyph, QColor color) : m_glyph(glyph), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QFont font(Icons::fontFamily());
        // The shorter side sets the size, so in a 40 by 24 rectangle the glyph is 24 pixels high
        // and centred.
        font.setPixelSize(qMin(rect.width(), rect.height()));
        painter->save();
        painter->setFont(font);
        // Without a colour of its own, a glyph takes the current look's, so it follows the look.
        QColor color = m_color.isValid() ? m_color : QColor::fromRgba(Theme::colours().icon);
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4);
        painter->setPen(color);
        painter->drawText(rect, Qt::AlignCenter, QString(m_glyph));
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new pixmap's contents are undefined until filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(m_glyph, m_color); }

private:
    QChar m_glyph;
    QColor m_color;
};

QString loadFontFamily()
{
    initFontResource();
    const int id =
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    // A failed load gives the id -1, for which Qt returns no families, so the check below covers
    // that case too.
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        reportUnhandled(QStringLiteral("the embedded icon font could not be loaded"));
        return {};
    }
    return families.first();
}

} // namespace

QString Icons::fontFamily()
{
    // A failure is remembered as well: the family stays empty and the report is made once.
    static const QString family = loadFontFamily();
    return family;
}

QIcon Icons::icon(Glyph glyph, QColor color)
{
    return QIcon(new GlyphIconEngine(QChar(static_cast<char16_t>(glyph)), color));
}
