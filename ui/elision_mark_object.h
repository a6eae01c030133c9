#pragma once

#include <QObject>
#include <QTextObjectInterface>

#include <optional>

// Draws the mark that stands for a hidden part of a run in the field (see ElisionMarks): a grey
// note of how many characters it holds, in the run's place.
class ElisionMarkObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    static constexpr int objectType = QTextFormat::UserObject + 1;

    using QObject::QObject;

    // The format of a mark for the hidden part kept under `id`, `length` units long.
    [[nodiscard]] static QTextCharFormat format(int id, qsizetype length);
    // The id a mark of `format` stands for; none for other characters.
    [[nodiscard]] static std::optional<int> idOf(const QTextFormat &format);

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;
};
