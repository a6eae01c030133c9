/*
 * Builds a Markdown editing pane and carries its toolbar clicks to the text. A click passes
 * through tapFromToolbar to onTap, which triggers a bound app action or falls back to run; run
 * emits commandRequested, clears the holder or calls applyFormatting. Formatting works from the
 * holder's text and m_selection, which rememberSelection updates on the holder's changed signal,
 * and writes its result to the holder rather than to the field. The outline takes the opposite
 * path: headings are read from the styler's parse, and a chosen offset is converted back into the
 * holder's own line breaks.
 */
#include "editor/editor_pane.h"

#include "base/line_breaks.h"
#include "base/report_unhandled.h"
#include "editor/editor_styler.h"
#include "editor/find_bar.h"
#include "editor/heading_chooser.h"
#include "editor/outline_popup.h"
#include "editor/spell_checker.h"
#include "editor/spell_underlines.h"
#include "markdown/outline.h"
#include "ui/look_watcher.h"
#include "ui/scroll_row.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Equals an entry's side, iconSize + 2 * entryPadding = 24 + 20 = 44; change the three together,
// or the entries no longer fill the row exactly.
constexpr int toolbarHeight = 44;
constexpr int iconSize = 24;
constexpr int entryPadding = 10;

} // namespace

EditorPane::EditorPane(const QString &initialText, Qt::LayoutDirection textDirection,
                       const QList<EditorAction> &actions, TextHolder *controller, QWidget *parent)
    : QWidget(parent), m_holder(controller)
{
    // Set before the connection below, so this change does not reach rememberSelection and
    // m_selection starts as collapsed(0).
    m_holder->setText(initialText);
    // Connected before the field binds itself, so the workspace and this editor hear of a change
    // before the field shows it.
    connect(m_holder, &TextHolder::changed, this, &EditorPane::rememberSelection);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar(actions));
    QWidget *divider = Theme::hairline(this);
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    // The field has to exist before the find bar, the focus proxy and the outline's connections,
    // which all take m_field. The find bar is still added to the layout first, so it sits above
    // the field.
    buildTextField(textDirection);
    m_findBar = new FindBar(m_field, m_holder, this);
    layout->addWidget(m_findBar);
    layout->addWidget(m_field, 1);
    setFocusProxy(m_field);
    buildOutline();
}

void EditorPane::showOutline()
{
    m_field->takeInWholeText();
    m_outline->open(readOutline(m_styler->reading().parsed()),
                    m_field->textSelection().extentOffset);
}

void EditorPane::buildOutline()
{
    m_outline = new OutlinePopup(this);
    connect(m_outline, &OutlinePopup::headingChosen, this, &EditorPane::jumpToHeading);
    connect(m_outline, &OutlinePopup::closed, m_field, [this] { m_field->setFocus(); });
}

// The outline counts in the field's line feeds; a text held with other breaks counts in its own.
void EditorPane::jumpToHeading(qsizetype offset)
{
    // With "\r\n" breaks, the heading in "a\r\n# b" is at 2 in the outline's count but at 3 in the
    // holder's text.
    const int caret = LineBreaks::fromLineFeedOffset(m_holder->text(), int(offset));
    m_holder->setSelection(TextSelection::collapsed(caret));
    m_field->setFocus();
    m_field->ensureCursorVisible();
}

// The field lies on the canvas, its caret, hint and Markdown styles in the look's colours.
void EditorPane::takeLookColours()
{
    const Theme::Colours &colours = Theme::colours();
    m_field->setCaretColor(QColor::fromRgba(colours.accent));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(colours.hintText));
    palette.setColor(QPalette::Base, QColor::fromRgba(colours.canvas));
    m_field->setPalette(palette);
    // Null on the first call, which buildTextField makes before it creates the styler; the styler
    // then gets its colours through its constructor.
    if (m_styler)
        m_styler->setColors(EditorStyleColors::fromPalette(Theme::palette(Theme::look())));
}

void EditorPane::rememberSelection()
{
    // A base of -1 means there is no valid selection. Skipping it keeps the last usable range for
    // the next formatting action.
    if (m_holder->selection().baseOffset != -1)
        m_selection = m_holder->selection();
}

void EditorPane::onTap(EditorAction type, int headingLevel)
{
    // Calling an empty std::function throws, so m_commands is tested first. Both an unbound lookup
    // and one that returns nullptr lead to run.
    if (QAction *command = m_commands ? m_commands(type, headingLevel) : nullptr)
        command->trigger();
    else
        run(type, headingLevel);
}

void EditorPane::run(EditorAction type, int headingLevel)
{
    switch (type) {
    case EditorAction::save:
    case EditorAction::files:
    case EditorAction::config:
        emit commandRequested(type);
        // Returns rather than breaks, so these commands do not pull the focus into the field as
        // clean and formatting do.
        return;
    case EditorAction::clean:
        m_holder->clear();
        break;
    default:
        applyFormatting(type, headingLevel);
    }
    m_field->setFocus();
}

void EditorPane::bindCommands(CommandLookup lookup)
{
    // The lookup is kept and asked again on each tap, so whatever it captures must stay valid as
    // long as the pane can be used. Tooltips are copied only here.
    m_commands = std::move(lookup);
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (const QAction *command = m_commands(it.key(), 1))
            it.value()->setToolTip(command->toolTip());
    }
    for (int level = 1; level <= headingLevels; ++level) {
        if (const QAction *command = m_commands(EditorAction::title, level))
            m_headingChooser->setLevelToolTip(level, command->toolTip());
    }
}

// The editor works in line feeds: a text that breaks its lines otherwise (a draft written on
// Windows) is formatted as the field shows it, and comes back with line feeds.
void EditorPane::applyFormatting(EditorAction type, int headingLevel)
{
    const QString &held = m_holder->text();
    const int base = LineBreaks::toLineFeedOffset(held, m_selection.baseOffset);
    const int extent = LineBreaks::toLineFeedOffset(held, m_selection.extentOffset);
    // Computed before the holder is touched, so an exception from the engine leaves text and
    // selection unchanged.
    const ResultMarkdown result = FormatMarkdown::convertToMarkdown(
        type, LineBreaks::toLineFeeds(held), base, extent, headingLevel);
    TextEditingValue next = m_holder->value();
    next.text = result.newText;
    // qMin covers a selection dragged backwards: base 8, extent 3 and an inserted length of 9 put
    // the caret at 12.
    next.selection = TextSelection::collapsed(qMin(base, extent) + result.insertedLength);
    m_holder->setValue(std::move(next));
    if (base != extent)
        return;
    // With nothing selected, the caret steps back into the inserted text: from 5, an inserted
    // length of 4 gives 9, and a replaceCursorIndex of 2 brings it to 7.
    const int cursor = m_holder->selection().end() - result.replaceCursorIndex;
    m_holder->setSelection(TextSelection::collapsed(cursor));
}

void EditorPane::tapFromToolbar(EditorAction type, int headingLevel)
{
    // The edge of event handling: a refused action changes nothing and is only reported.
    try {
        onTap(type, headingLevel);
    } catch (const std::exception &failure) {
        reportUnhandled(failure);
    }
}

QWidget *EditorPane::buildToolbar(const QList<EditorAction> &actions)
{
    auto *entries = new QWidget;
    auto *row = new QHBoxLayout(entries);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Holds the row at its layout's size hint, so a narrow pane cannot squeeze the entries
    // together.
    row->setSizeConstraint(QLayout::SetFixedSize);
    for (EditorAction type : actions) {
        if (type == EditorAction::title)
            row->addWidget(buildHeadingChooser());
        else
            row->addWidget(buildActionEntry(type));
    }
    auto *toolbar = new ScrollRow(toolbarHeight, entries, this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    return toolbar;
}

QWidget *EditorPane::buildActionEntry(EditorAction type)
{
    auto *entry = new QToolButton;
    entry->setObjectName(EditorActions::key(type));
    entry->setIcon(Icons::icon(EditorActions::icon(type)));
    entry->setIconSize(QSize(iconSize, iconSize));
    entry->setFixedSize(iconSize + 2 * entryPadding, iconSize + 2 * entryPadding);
    entry->setAutoRaise(true);
    // A click must not take the keyboard away from the text being edited.
    entry->setFocusPolicy(Qt::NoFocus);
    connect(entry, &QToolButton::clicked, this, [this, type] { tapFromToolbar(type); });
    m_entries.insert(type, entry);
    return entry;
}

HeadingChooser *EditorPane::buildHeadingChooser()
{
    // Kept apart from m_entries because the title action has one tooltip per level, which
    // bindCommands sets through this pointer.
    m_headingChooser = new HeadingChooser;
    connect(m_headingChooser, &HeadingChooser::levelChosen, this,
            [this](int level) { tapFromToolbar(EditorAction::title, level); });
    return m_headingChooser;
}

void EditorPane::buildTextField(Qt::LayoutDirection textDirection)
{
    m_field = new TextField(m_holder, this);
    m_field->setObjectName(QStringLiteral("markdown_field"));
    m_field->setPlaceholderText(QStringLiteral("请输入..."));
    m_field->setLayoutDirection(textDirection);
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setCaretWidth(2);
    m_field->document()->setDocumentMargin(0);
    // Qt keeps a change of the margin as a step to undo; the field's history starts with its text.
    m_field->document()->clearUndoRedoStacks();
    m_field->setInsets(QMargins(10, 15, 10, 15));
    takeLookColours();
    // The watcher is a shared instance; naming this pane as the receiver makes Qt drop the
    // connection when the pane is destroyed.
    connect(&LookWatcher::instance(), &LookWatcher::lookApplied, this,
            &EditorPane::takeLookColours);
    m_styler =
        new EditorStyler(m_field, EditorStyleColors::fromPalette(Theme::palette(Theme::look())));
    m_spellChecker = new SpellChecker(m_field);
    new SpellUnderlines(m_field, m_spellChecker);
}
