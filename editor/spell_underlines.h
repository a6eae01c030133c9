#pragma once

#include <QWidget>

class QTextBlock;
class QTextLayout;
class SpellChecker;
class TextField;

// Draws a wavy red line under each misspelt word of a text field. It lies over the field's
// viewport and lets every mouse event through; the text and its formats stay untouched, so the
// marks never reach the text, its undo history or whoever styles it.
class SpellUnderlines : public QWidget
{
    Q_OBJECT

public:
    SpellUnderlines(TextField *field, SpellChecker *checker);

    static inline const QColor color = QColor(0xE5, 0x39, 0x35);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followViewport();
    void updateBetween(int from, int to);
    void drawBlock(QPainter &painter, const QTextBlock &block);
    static void drawWave(QPainter &painter, qreal left, qreal right, qreal y);

    TextField *m_field;
    SpellChecker *m_checker;
};
