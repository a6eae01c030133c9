#include "editor/status_line.h"

#include "ui/look_watcher.h"
#include "ui/theme.h"

StatusLine::StatusLine(StandingOf standingOf, QWidget *parent)
    : QLabel(parent), m_standingOf(std::move(standingOf))
{
    setObjectName(QStringLiteral("status_line"));
    setFixedHeight(height);
    setContentsMargins(10, 0, 10, 0);
    takeLookColours();
    connect(&LookWatcher::instance(), &LookWatcher::lookApplied, this,
            &StatusLine::takeLookColours);
    QFont font = this->font();
    font.setPixelSize(12);
    setFont(font);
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
