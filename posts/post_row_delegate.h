#pragma once

#include <QStyledItemDelegate>

// Paints a row of the post browser: the file name, under it a line in the secondary colour (see
// `lineRole`) elided to the column's width, and a hairline under every row but the last, from the
// indent to the trailing edge.
class PostRowDelegate : public QStyledItemDelegate
{
public:
    // The row's second line: what the post is, or where a search matched it.
    static constexpr int lineRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const override;

private:
    static void paintState(QPainter *painter, const QStyleOptionViewItem &option);
};
