#pragma once

#include "editor/formatting.h"

#include <QHash>
#include <QObject>

class QAction;
class QWidget;

// The app's commands: one action per toolbar command and heading level, and one for a new post,
// each with its Chinese name, key, tooltip ("加粗 (Ctrl+B)") and icon. They are added to the
// window, so their keys work wherever the keyboard is inside it; the toolbar's entries trigger
// the same actions.
class AppCommands : public QObject
{
    Q_OBJECT

public:
    explicit AppCommands(QWidget *window);

    // The action of `type` (for a heading, of level `headingLevel`, 1 to 6); nullptr for none.
    [[nodiscard]] QAction *action(EditorAction type, int headingLevel = 1) const;
    // Ctrl+N: an empty text for a new post.
    [[nodiscard]] QAction *newPost() const { return m_newPost; }
    // Ctrl+F and Ctrl+H: the find bar, without and with its replace row.
    [[nodiscard]] QAction *find() const { return m_find; }
    [[nodiscard]] QAction *replace() const { return m_replace; }
    // Ctrl+Shift+O: the outline of the text's headings.
    [[nodiscard]] QAction *outline() const { return m_outline; }
    // Every action, to enable or disable them together.
    [[nodiscard]] QList<QAction *> all() const;

    // "name (key)", or the name alone for a command without a key.
    [[nodiscard]] static QString toolTip(const QString &name, const QKeySequence &key);

private:
    QAction *addAction(const QString &name, const QKeySequence &key, const QString &objectName);

    QWidget *m_window;
    QHash<EditorAction, QAction *> m_actions;
    QList<QAction *> m_headings; // level n at n - 1
    QAction *m_newPost;
    QAction *m_find;
    QAction *m_replace;
    QAction *m_outline;
};
