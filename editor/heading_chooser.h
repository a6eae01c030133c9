#pragma once

#include <QList>
#include <QWidget>

class QToolButton;

// The toolbar's heading entry: collapsed it shows "H"; expanded, a row of "H1" to "H6" and a
// close entry. Choosing a level leaves it open, so several headings can go in a row.
class HeadingChooser : public QWidget
{
    Q_OBJECT

public:
    explicit HeadingChooser(QWidget *parent = nullptr);

    [[nodiscard]] bool isExpanded() const;
    void setExpanded(bool expanded);
    // The name and key shown over the entry of heading `level` (1 to 6).
    void setLevelToolTip(int level, const QString &toolTip);

signals:
    void levelChosen(int level);

private:
    void takeLookColours();
    QToolButton *makeTextEntry(const QString &text, int pixelSize, const QString &key);

    QToolButton *m_header;
    QWidget *m_levels;
    QList<QToolButton *> m_levelEntries;
};
