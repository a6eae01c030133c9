/*
 * Packs a hidden part's id and length into a text format and draws the mark from it. format()
 * writes the two properties, idOf() reads the id back, and label() builds the note from the
 * length. Measuring and drawing share that label and the document's default font, so the reserved
 * width fits the painted text.
 */
#include "ui/elision_mark_object.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

namespace {

constexpr int idProperty = QTextFormat::UserProperty + 1;
constexpr int lengthProperty = QTextFormat::UserProperty + 2;
constexpr qreal padding = 4;
constexpr QRgb backgroundRgb = 0xFFE8E6EE;
constexpr QRgb textRgb = 0xFF6F6C7A;

QString label(const QTextFormat &format)
{
    return QStringLiteral("…（其余 %L1 个字符未显示）")
        .arg(format.property(lengthProperty).toLongLong());
}

} // namespace

QTextCharFormat ElisionMarkObject::format(int id, qsizetype length)
{
    QTextCharFormat format;
    format.setObjectType(objectType);
    format.setProperty(idProperty, id);
    format.setProperty(lengthProperty, qlonglong(length));
    return format;
}

std::optional<int> ElisionMarkObject::idOf(const QTextFormat &format)
{
    // A missing property would read as 0, which is also the first id ElisionMarks::keep() hands
    // out, so its presence is tested first.
    if (format.objectType() != objectType || !format.hasProperty(idProperty))
        return std::nullopt;
    return format.intProperty(idProperty);
}

// The mark stands on the base line, as high as the letters above it.
QSizeF ElisionMarkObject::intrinsicSize(QTextDocument *document, int, const QTextFormat &format)
{
    const QFontMetricsF metrics(document->defaultFont());
    return {metrics.horizontalAdvance(label(format)) + 2 * padding, metrics.ascent()};
}

void ElisionMarkObject::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document,
                                   int, const QTextFormat &format)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(backgroundRgb));
    const QFontMetricsF metrics(document->defaultFont());
    // The reserved rectangle ends at the base line; the background reaches further down by the
    // font's descent, to lie behind the lower parts of letters too.
    painter->drawRoundedRect(rect.adjusted(0, 0, 0, metrics.descent()), 3, 3);
    painter->setFont(document->defaultFont());
    painter->setPen(QColor::fromRgba(textRgb));
    painter->drawText(QPointF(rect.left() + padding, rect.bottom()), label(format));
    painter->restore();
}
