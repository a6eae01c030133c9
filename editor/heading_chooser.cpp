/*
 * Builds a toolbar entry with two faces, a header button and a row of level buttons with a close
 * button, of which setExpanded shows one at a time. The header and the close button switch between
 * them; a level button only emits levelChosen and changes no text itself. Colours are applied at
 * the end of construction and again whenever LookWatcher reports a new look.
 */
#include "editor/heading_chooser.h"

#include "editor/formatting.h"
#include "ui/icons.h"
#include "ui/look_watcher.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {
constexpr int entryPadding = 10;
constexpr int headerPixelSize = 16;
} // namespace

HeadingChooser::HeadingChooser(QWidget *parent) : QWidget(parent), m_levels(new QWidget(this))
{
    setObjectName(QStringLiteral("H#_button"));
    m_header = makeTextEntry(QStringLiteral("H"), headerPixelSize, QString());
    m_header->setParent(this);
    m_header->setToolTip(QStringLiteral("标题"));
    connect(m_header, &QToolButton::clicked, this, [this] { setExpanded(true); });

    // The expanded row sits on a faint white tint.
    m_levels->setAttribute(Qt::WA_StyledBackground);
    m_levels->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 26);"));
    auto *levelsLayout = new QHBoxLayout(m_levels);
    levelsLayout->setContentsMargins(0, 0, 0, 0);
    levelsLayout->setSpacing(0);
    for (int level = 1; level <= headingLevels; ++level) {
        // The size shrinks with the level, from 17 pixels for H1 to 12 for H6.
        QToolButton *entry = makeTextEntry(QStringLiteral("H%1").arg(level), 18 - level,
                                           QStringLiteral("H%1_button").arg(level));
        entry->setParent(m_levels);
        connect(entry, &QToolButton::clicked, this, [this, level] { emit levelChosen(level); });
        levelsLayout->addWidget(entry);
        m_levelEntries.append(entry);
    }
    auto *close = new QToolButton(m_levels);
    close->setObjectName(QStringLiteral("H_close_button"));
    close->setIcon(Icons::icon(Icons::Glyph::close));
    close->setIconSize(QSize(24, 24));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    close->setToolTip(QStringLiteral("收起"));
    close->setFixedSize(24 + 2 * entryPadding, 24 + 2 * entryPadding);
    connect(close, &QToolButton::clicked, this, [this] { setExpanded(false); });
    levelsLayout->addWidget(close);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_levels);
    // Both faces must exist by now, and the entries must be in m_levelEntries before
    // takeLookColours runs over them.
    setExpanded(false);
    takeLookColours();
    connect(&LookWatcher::instance(), &LookWatcher::lookApplied, this,
            &HeadingChooser::takeLookColours);
}

// Styled entries keep the colours they were polished with; they are given the look's text colour.
void HeadingChooser::takeLookColours()
{
    const QString style =
        QStringLiteral("QToolButton { padding: %1px; color: %2; }")
            .arg(entryPadding)
            .arg(QColor::fromRgba(Theme::colours().bodyText).name(QColor::HexArgb));
    m_header->setStyleSheet(style);
    for (QToolButton *entry : std::as_const(m_levelEntries))
        entry->setStyleSheet(style);
}

bool HeadingChooser::isExpanded() const
{
    // isVisible() would say false while the chooser or a parent of it is hidden; this asks only
    // about the row within the chooser.
    return m_levels->isVisibleTo(this);
}

void HeadingChooser::setExpanded(bool expanded)
{
    m_header->setVisible(!expanded);
    m_levels->setVisible(expanded);
    // The two faces differ in size, so the chooser resizes itself and tells the layout around it
    // that its size hint changed.
    adjustSize();
    updateGeometry();
}

void HeadingChooser::setLevelToolTip(int level, const QString &toolTip)
{
    // Level 1 is at index 0; a level outside 1 to 6 would be out of the list's range.
    m_levelEntries.at(level - 1)->setToolTip(toolTip);
}

QToolButton *HeadingChooser::makeTextEntry(const QString &text, int pixelSize, const QString &key)
{
    // The button has no parent yet: the caller must give it one, or nothing deletes it.
    auto *entry = new QToolButton;
    entry->setObjectName(key);
    entry->setText(text);
    entry->setAutoRaise(true);
    entry->setFocusPolicy(Qt::NoFocus);
    QFont font = entry->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Bold);
    entry->setFont(font);
    return entry;
}
