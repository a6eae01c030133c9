/*
 * Composes one label text from the caller's account of the text's standing and a running count.
 * showText takes in the new text and its count before refresh asks for the standing and writes the
 * line; refresh alone does that last part without counting again. The text colour goes its own
 * way, taken at construction and at each look change.
 */
#include "editor/status_line.h"

#include "ui/look_watcher.h"
#include "ui/theme.h"

#include <QToolButton>

StatusLine::StatusLine(StandingOf standingOf, QWidget *parent)
    : QLabel(parent), m_outlineButton(new QToolButton(this)), m_standingOf(std::move(standingOf))
{
    setObjectName(QStringLiteral("status_line"));
    setFixedHeight(height);
    m_outlineButton->setObjectName(QStringLiteral("outline_button"));
    m_outlineButton->setText(QStringLiteral("大纲"));
    m_outlineButton->setToolTip(QStringLiteral("大纲"));
    m_outlineButton->setAutoRaise(true);
    m_outlineButton->setFocusPolicy(Qt::NoFocus);
    m_outlineButton->setCursor(Qt::PointingHandCursor);
    connect(m_outlineButton, &QToolButton::clicked, this, &StatusLine::outlineRequested);
    takeLookColours();
    connect(&LookWatcher::instance(), &LookWatcher::lookApplied, this,
            &StatusLine::takeLookColours);
    QFont font = this->font();
    font.setPixelSize(12);
    setFont(font);
    // The size hint depends on the button's text, so this follows setText. A button 40 wide ends
    // at 43, and the label's text starts at 51.
    m_outlineButton->setGeometry(4, 0, m_outlineButton->sizeHint().width(), height);
    setContentsMargins(m_outlineButton->geometry().right() + 8, 0, 10, 0);
    // Calls the standing function at once with an empty text, so it must be ready by construction.
    refresh();
}

void StatusLine::takeLookColours()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(Theme::colours().secondaryText));
    setPalette(palette);
}

void StatusLine::showText(const QString &text, const std::optional<TextEdit> &edit)
{
    m_text = text;
    // A given edit must lead from the text last shown; a wrong one would skew later counts too,
    // since each builds on the one before.
    m_count.update(text, edit);
    refresh();
}

void StatusLine::refresh()
{
    const Standing standing = m_standingOf(m_text);
    setText(describe(standing.postName, standing.saved, m_count.value()));
}

QString StatusLine::describe(const QString &postName, bool saved, qsizetype units)
{
    const QString separator = QStringLiteral("  ·  ");
    return (postName.isEmpty() ? QStringLiteral("新草稿") : postName) + separator +
           (saved ? QStringLiteral("已保存") : QStringLiteral("未保存")) + separator +
           QStringLiteral("字数 %1").arg(units) + separator +
           QStringLiteral("约 %1 分钟").arg(WordCount::readingMinutes(units));
}
