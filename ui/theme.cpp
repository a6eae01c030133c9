#include "ui/theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

void Theme::apply(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QPalette palette = app.style()->standardPalette();
    const QColor primary = QColor::fromRgba(primaryRgb);
    palette.setColor(QPalette::Window, QColor::fromRgba(canvasRgb));
    palette.setColor(QPalette::Base, QColor::fromRgba(cardRgb));
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, primary);
    palette.setColor(QPalette::Text, QColor::fromRgba(bodyTextRgb));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(bodyTextRgb));
    palette.setColor(QPalette::ButtonText, QColor::fromRgba(bodyTextRgb));
    app.setPalette(palette);

    QFont font = app.font();
    font.setPixelSize(bodyTextPixelSize);
    app.setFont(font);
}

QWidget *Theme::hairline(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(hairlineRgb));
    line->setPalette(palette);
    return line;
}
