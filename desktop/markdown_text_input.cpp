/*
 * Edits the text of a holder it is given, through a toolbar, a find bar and a text field that
 * share that holder. Each change signal of the holder reaches rememberChange, which keeps the last
 * valid selection and passes the whole text to the callback. A toolbar click goes through
 * tapFromToolbar to onTap, which triggers the command bound to the action or, without one, calls
 * run. Formatting is worked out by FormatMarkdown on the remembered selection and written back to
 * the holder.
 */
#include "markdown_text_input.h"

#include "desktop/find_bar.h"
#include "desktop/heading_chooser.h"
#include "platform/line_breaks.h"
#include "platform/report_unhandled.h"
#include "platform/scroll_row.h"
#include "platform/text_field.h"
#include "platform/theme.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

constexpr int toolbarHeight = 44;
constexpr int iconSize = 24;
constexpr int entryPadding = 10;
// The top byte is the alpha: 0x7F is 127 of 255, about half opaque. It has to be read with
// QColor::fromRgba, as fromRgb would ignore it.
constexpr QRgb hintRgb = 0x7F3F3D56;

} // namespace

MarkdownTextInput::MarkdownTextInput(ChangeCallback onTextChange, const QString &initialText,
                                     Qt::LayoutDirection textDirection,
                                     const QList<MarkdownType> &actions, TextHolder *controller,
                                     QWidget *parent)
    : QWidget(parent), m_onTextChange(std::move(onTextChange)), _controller(controller)
{
    // Set before the connection below, so the initial text is not reported to the callback as a
    // change.
    _controller->setText(initialText);
    // Connected before the field binds itself, so the workspace and this editor hear of a change
    // before the field shows it.
    connect(_controller, &TextHolder::changed, this, &MarkdownTextInput::rememberChange);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar(actions));
    QWidget *divider = Theme::hairline(this);
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    // Built ahead of the find bar, which needs the field, although the bar is placed above it in
    // the layout.
    buildTextField(textDirection);
    m_findBar = new FindBar(m_field, _controller, this);
    layout->addWidget(m_findBar);
    layout->addWidget(m_field, 1);
    setFocusProxy(m_field);
}

void MarkdownTextInput::rememberChange()
{
    // A base offset of -1 means the holder has no valid selection. The previous one is then kept,
    // so a toolbar action still knows where to work.
    if (_controller->selection().baseOffset != -1)
        _selection = _controller->selection();
    m_onTextChange(_controller->text());
}

void MarkdownTextInput::onTap(MarkdownType type, int titleSize)
{
    // Until bindCommands has run, m_commands is empty, and calling an empty std::function throws.
    // A lookup may also return null for an action; both cases fall through to run.
    if (QAction *command = m_commands ? m_commands(type, titleSize) : nullptr)
        command->trigger();
    else
        run(type, titleSize);
}

void MarkdownTextInput::run(MarkdownType type, int titleSize)
{
    switch (type) {
    case MarkdownType::save:
    case MarkdownType::files:
    case MarkdownType::config:
        // These actions leave with return rather than break, so the field does not take the focus
        // from whatever the receiver of the signal opens.
        emit commandRequested(type);
        return;
    case MarkdownType::clean:
        _controller->clear();
        break;
    default:
        applyFormatting(type, titleSize);
    }
    m_field->setFocus();
}

void MarkdownTextInput::bindCommands(CommandLookup lookup)
{
    m_commands = std::move(lookup);
    // Headings have a chooser instead of an entry here, so the level passed is a mere filler; the
    // loop below asks for each heading level in turn. An action without a command keeps the
    // tooltip it has.
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (const QAction *command = m_commands(it.key(), 1))
            it.value()->setToolTip(command->toolTip());
    }
    for (int level = 1; level <= HeadingChooser::levels; ++level) {
        if (const QAction *command = m_commands(MarkdownType::title, level))
            m_headingChooser->setLevelToolTip(level, command->toolTip());
    }
}

// The editor works in line feeds: a text that breaks its lines otherwise (a draft written on
// Windows) is formatted as the field shows it, and comes back with line feeds.
void MarkdownTextInput::applyFormatting(MarkdownType type, int titleSize)
{
    const QString &held = _controller->text();
    // The selection has to move to the converted text too: in "a\r\nb" the b stands at 3, but at 2
    // once the line break is a single line feed.
    const int base = LineBreaks::toLineFeedOffset(held, _selection.baseOffset);
    const int extent = LineBreaks::toLineFeedOffset(held, _selection.extentOffset);
    // Runs before the holder is touched, so an exception from here leaves both text and selection
    // as they were.
    const ResultMarkdown result = FormatMarkdown::convertToMarkdown(
        type, LineBreaks::toLineFeeds(held), base, extent, titleSize);
    TextEditingValue next = _controller->value();
    next.text = result.newText;
    // qMin finds the start even when the selection was made backwards, with its base after its
    // extent. For a selection from 2 to 5 and an insertedLength of 4, the caret goes to 2 + 4 = 6.
    next.selection = TextSelection::collapsed(qMin(base, extent) + result.insertedLength);
    _controller->setValue(std::move(next));
    if (base != extent)
        return;
    // Without a selection the caret steps back into what was inserted. From caret 3, an
    // insertedLength of 4 and a replaceCursorIndex of 2 give 7 first, then 7 - 2 = 5.
    const int cursor = _controller->selection().end() - result.replaceCursorIndex;
    _controller->setSelection(TextSelection::collapsed(cursor));
}

void MarkdownTextInput::tapFromToolbar(MarkdownType type, int titleSize)
{
    // The edge of event handling: a refused action changes nothing and is only reported.
    try {
        onTap(type, titleSize);
    } catch (const std::exception &failure) {
        reportUnhandled(failure);
    }
}

QWidget *MarkdownTextInput::buildToolbar(const QList<MarkdownType> &actions)
{
    auto *entries = new QWidget;
    auto *row = new QHBoxLayout(entries);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Holds the entries at the full size of their row, so a narrow window cannot squeeze the
    // buttons.
    row->setSizeConstraint(QLayout::SetFixedSize);
    for (MarkdownType type : actions) {
        if (type == MarkdownType::title)
            row->addWidget(buildHeadingChooser());
        else
            row->addWidget(buildActionEntry(type));
    }
    auto *toolbar = new ScrollRow(toolbarHeight, entries, this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    return toolbar;
}

QWidget *MarkdownTextInput::buildActionEntry(MarkdownType type)
{
    auto *entry = new QToolButton;
    entry->setObjectName(MarkownTypeExtension::key(type));
    entry->setIcon(Icons::icon(MarkownTypeExtension::icon(type)));
    entry->setIconSize(QSize(iconSize, iconSize));
    // 24 + 2 * 10 = 44, the same as toolbarHeight; change these constants together.
    entry->setFixedSize(iconSize + 2 * entryPadding, iconSize + 2 * entryPadding);
    entry->setAutoRaise(true);
    // A click must not take the keyboard focus away from the text field.
    entry->setFocusPolicy(Qt::NoFocus);
    connect(entry, &QToolButton::clicked, this, [this, type] { tapFromToolbar(type); });
    m_entries.insert(type, entry);
    return entry;
}

HeadingChooser *MarkdownTextInput::buildHeadingChooser()
{
    m_headingChooser = new HeadingChooser;
    connect(m_headingChooser, &HeadingChooser::levelChosen, this,
            [this](int level) { tapFromToolbar(MarkdownType::title, level); });
    return m_headingChooser;
}

void MarkdownTextInput::buildTextField(Qt::LayoutDirection textDirection)
{
    m_field = new TextField(_controller, this);
    m_field->setObjectName(QStringLiteral("markdown_field"));
    m_field->setPlaceholderText(QStringLiteral("请输入..."));
    m_field->setLayoutDirection(textDirection);
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setCaretColor(QColor::fromRgba(Theme::primaryRgb));
    m_field->setCaretWidth(2);
    // The document's default margin would otherwise add to the insets set below.
    m_field->document()->setDocumentMargin(0);
    m_field->setInsets(QMargins(10, 15, 10, 15));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(hintRgb));
    palette.setColor(QPalette::Base, QColor::fromRgba(Theme::canvasRgb));
    m_field->setPalette(palette);
}
