#pragma once

#include "editor/formatting.h"
#include "ui/text_holder.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class EditorStyler;
class FindBar;
class HeadingChooser;
class OutlinePopup;
class QAction;
class QToolButton;
class SpellChecker;
class TextField;

// The left half of the workspace: the formatting toolbar above the text field. It edits the
// holder the workspace hands in; whoever owns the holder hears of its changes from the holder. It
// formats text itself; the commands that open pages or save belong to the app, which binds its
// actions to the toolbar.
class EditorPane : public QWidget
{
    Q_OBJECT

public:
    // The app's action for a toolbar action (and heading level), or nullptr.
    using CommandLookup = std::function<QAction *(EditorAction type, int headingLevel)>;

    // `initialText` is set as the holder's text once.
    EditorPane(const QString &initialText, Qt::LayoutDirection textDirection,
               const QList<EditorAction> &actions, TextHolder *controller,
               QWidget *parent = nullptr);

    // The toolbar's entry point: triggers the app's action for `type` when one is bound, so a tap
    // and a key do the same; otherwise runs `type` directly.
    void onTap(EditorAction type, int headingLevel = 1);
    // Runs one toolbar action: a formatting action works on the last valid selection and clean
    // empties the text, both leaving the keyboard in the field; save, files and config are asked
    // of the app through `commandRequested`. Throws what the formatting engine throws, leaving the
    // text as it was.
    void run(EditorAction type, int headingLevel = 1);
    // Lets the toolbar's entries trigger the app's actions and show their names and keys.
    void bindCommands(CommandLookup lookup);

    [[nodiscard]] TextField *textField() const { return m_field; }
    [[nodiscard]] FindBar *findBar() const { return m_findBar; }
    [[nodiscard]] EditorStyler *styler() const { return m_styler; }
    [[nodiscard]] OutlinePopup *outline() const { return m_outline; }
    // Opens the list of the text's headings over the field; choosing one puts the caret on its
    // line, closing it gives the keyboard back to the field.
    void showOutline();
    // Off until a speller is given.
    [[nodiscard]] SpellChecker *spellChecker() const { return m_spellChecker; }
    // The last valid selection seen on the holder.
    [[nodiscard]] const TextSelection &lastSelection() const { return m_selection; }

signals:
    void commandRequested(EditorAction type);

private:
    void takeLookColours();
    void rememberSelection();
    void applyFormatting(EditorAction type, int headingLevel);
    void tapFromToolbar(EditorAction type, int headingLevel = 1);
    QWidget *buildToolbar(const QList<EditorAction> &actions);
    QWidget *buildActionEntry(EditorAction type);
    HeadingChooser *buildHeadingChooser();
    void buildTextField(Qt::LayoutDirection textDirection);
    void buildOutline();
    void jumpToHeading(qsizetype offset);

    QPointer<TextHolder> m_holder;
    TextSelection m_selection = TextSelection::collapsed(0);
    TextField *m_field = nullptr;
    FindBar *m_findBar = nullptr;
    EditorStyler *m_styler = nullptr;
    OutlinePopup *m_outline = nullptr;
    SpellChecker *m_spellChecker = nullptr;
    HeadingChooser *m_headingChooser = nullptr;
    QHash<EditorAction, QToolButton *> m_entries;
    CommandLookup m_commands;
};
