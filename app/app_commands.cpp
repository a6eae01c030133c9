/*
 * Builds every action once, in the constructor, from three sources: a table of toolbar commands, a
 * list of heading names and four single commands. Each goes through addAction, which names it,
 * gives it its key and tooltip and hangs it on the window. Lookup by type then reads a hash for
 * the toolbar commands and a list for the headings, which is why the table has no row for the
 * title type. Nothing here runs a command; App connects the triggers.
 */
#include "app/app_commands.h"

#include "ui/icons.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

namespace {

struct Command {
    EditorAction type;
    const char *name;
    QKeySequence key;
};

// Qt's standard key where the platform has one, ours otherwise.
QKeySequence standardOr(QKeySequence::StandardKey standard, const QKeySequence &fallback)
{
    // Empty on a platform without such a key: Preferences has none on Windows, so the settings
    // command gets Ctrl+, there.
    const QKeySequence key(standard);
    return key.isEmpty() ? fallback : key;
}

// Built on call, not as a static table: the standard keys come from the platform, which Qt knows
// only once the application object exists.
QList<Command> toolbarCommands()
{
    return {
        {EditorAction::bold, "加粗", standardOr(QKeySequence::Bold, QKeySequence("Ctrl+B"))},
        {EditorAction::italic, "斜体", standardOr(QKeySequence::Italic, QKeySequence("Ctrl+I"))},
        {EditorAction::blockquote, "引用", QKeySequence("Ctrl+Shift+Q")},
        {EditorAction::link, "链接", QKeySequence("Ctrl+K")},
        {EditorAction::image, "图片", QKeySequence("Ctrl+Shift+I")},
        {EditorAction::code, "代码", QKeySequence("Ctrl+Shift+C")},
        {EditorAction::list, "列表", QKeySequence("Ctrl+Shift+L")},
        {EditorAction::strikethrough, "删除线", QKeySequence("Ctrl+Shift+X")},
        {EditorAction::separator, "分隔线", QKeySequence("Ctrl+Shift+R")},
        // Clean empties the whole text; no key should do that by a slip of the fingers.
        {EditorAction::clean, "清空", QKeySequence()},
        {EditorAction::save, "保存", standardOr(QKeySequence::Save, QKeySequence("Ctrl+S"))},
        {EditorAction::files, "我的博客", standardOr(QKeySequence::Open, QKeySequence("Ctrl+O"))},
        {EditorAction::config, "应用设置",
         standardOr(QKeySequence::Preferences, QKeySequence("Ctrl+,"))},
    };
}

// Indexed by level - 1, so it needs at least headingLevels entries.
const char *const headingNames[] = {"一级标题", "二级标题", "三级标题",
                                    "四级标题", "五级标题", "六级标题"};

} // namespace

AppCommands::AppCommands(QWidget *window) : QObject(window), m_window(window)
{
    for (const Command &command : toolbarCommands()) {
        // A key ending in "_button" gives an object name ending in "_action"; a key without that
        // part is used unchanged.
        QAction *action =
            addAction(QString::fromUtf8(command.name), command.key,
                      EditorActions::key(command.type)
                          .replace(QStringLiteral("_button"), QStringLiteral("_action")));
        action->setIcon(Icons::icon(EditorActions::icon(command.type)));
        m_actions.insert(command.type, action);
    }
    // Appended in rising order, since lookup goes by position: level 2 gets Ctrl+2 and "H2_action"
    // and sits at index 1.
    for (int level = 1; level <= headingLevels; ++level) {
        m_headings.append(addAction(QString::fromUtf8(headingNames[level - 1]),
                                    QKeySequence(QStringLiteral("Ctrl+%1").arg(level)),
                                    QStringLiteral("H%1_action").arg(level)));
    }
    m_newPost =
        addAction(QStringLiteral("新建"), standardOr(QKeySequence::New, QKeySequence("Ctrl+N")),
                  QStringLiteral("new_post_action"));
    m_find =
        addAction(QStringLiteral("查找"), standardOr(QKeySequence::Find, QKeySequence("Ctrl+F")),
                  QStringLiteral("find_action"));
    m_replace =
        addAction(QStringLiteral("替换"), standardOr(QKeySequence::Replace, QKeySequence("Ctrl+H")),
                  QStringLiteral("replace_action"));
    m_outline = addAction(QStringLiteral("大纲"), QKeySequence(QStringLiteral("Ctrl+Shift+O")),
                          QStringLiteral("outline_action"));
}

QAction *AppCommands::addAction(const QString &name, const QKeySequence &key,
                                const QString &objectName)
{
    auto *action = new QAction(name, this);
    action->setObjectName(objectName);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(toolTip(name, key));
    // The action's parent is this object, not a widget, so without this its shortcut would never
    // fire.
    m_window->addAction(action);
    return action;
}

// The level counts only for headings; one out of range, such as 0 or 7, gives nullptr instead of a
// failed list access.
QAction *AppCommands::action(EditorAction type, int headingLevel) const
{
    if (type == EditorAction::title)
        return headingLevel >= 1 && headingLevel <= m_headings.size()
                   ? m_headings.at(headingLevel - 1)
                   : nullptr;
    // A type that is not in the hash yields nullptr, and callers must check for it.
    return m_actions.value(type);
}

QList<QAction *> AppCommands::all() const
{
    // The hash gives its part in no fixed order.
    return m_actions.values() + m_headings +
           QList<QAction *>{m_newPost, m_find, m_replace, m_outline};
}

QString AppCommands::toolTip(const QString &name, const QKeySequence &key)
{
    if (key.isEmpty())
        return name;
    return name + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')');
}
