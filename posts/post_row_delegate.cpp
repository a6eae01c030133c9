/*
 * Paints a row in layers: the selection or hover background first, then the file name, the second
 * line and the hairline over it. The texts come from the model through Qt::DisplayRole and
 * `lineRole`, and the colours are asked of the theme at each paint. The height is fixed, so the
 * layout does not grow with the view's font.
 */
#include "posts/post_row_delegate.h"

#include "ui/theme.h"

#include <QPainter>

namespace {

constexpr int rowHeight = 56;
constexpr int indent = 16;
constexpr int trailingMargin = 8;
constexpr int lineFontPixels = 12;

} // namespace

void PostRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    paintState(painter, option);
    const QRect text = option.rect.adjusted(indent, 6, -trailingMargin, -6);
    const QRect nameRect(text.left(), text.top(), text.width(), text.height() / 2 + 2);
    const QRect lineRect(text.left(), nameRect.bottom(), text.width(),
                         text.bottom() - nameRect.bottom());
    painter->save();
    painter->setFont(option.font);
    painter->setPen(QColor::fromRgba(Theme::colours().bodyText));
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(name, Qt::ElideRight, nameRect.width()));
    QFont lineFont = option.font;
    lineFont.setPixelSize(lineFontPixels);
    painter->setFont(lineFont);
    painter->setPen(QColor::fromRgba(Theme::colours().secondaryText));
    const QString line = index.data(lineRole).toString();
    // Elided with the metrics of the smaller font; option.fontMetrics would measure the name's
    // font and cut at the wrong place.
    painter->drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(lineFont).elidedText(line, Qt::ElideRight, lineRect.width()));
    if (index.row() + 1 < index.model()->rowCount()) {
        // Width 0 makes a cosmetic pen, one device pixel wide at any scale.
        painter->setPen(QPen(QColor::fromRgba(Theme::colours().hairline), 0));
        // QRect::bottom() is top + height - 1, so the line lies on the row's own last pixel row,
        // not on the next row.
        const int y = option.rect.bottom();
        painter->drawLine(option.rect.left() + indent, y, option.rect.right(), y);
    }
    painter->restore();
}

QSize PostRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight};
}

// The shown post is tinted in the primary colour, with a bar at its leading edge; the row under
// the pointer is faintly shaded.
void PostRowDelegate::paintState(QPainter *painter, const QStyleOptionViewItem &option)
{
    const QColor primary = QColor::fromRgba(Theme::colours().accent);
    // Selection is tested first, so a selected row under the pointer gets the tint alone. The
    // alphas are out of 255: 28 is about 11 %, 12 about 5 %.
    if (option.state & QStyle::State_Selected) {
        QColor tint = primary;
        tint.setAlpha(28);
        painter->fillRect(option.rect, tint);
        painter->fillRect(QRect(option.rect.topLeft(), QSize(3, option.rect.height())), primary);
    } else if (option.state & QStyle::State_MouseOver) {
        QColor shade = QColor::fromRgba(Theme::colours().bodyText);
        shade.setAlpha(12);
        painter->fillRect(option.rect, shade);
    }
}
