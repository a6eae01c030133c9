#pragma once

#include "ui/icons.h"

#include <QString>

// The fourteen toolbar actions, in toolbar order: ten insert Markdown, four are commands the
// editor carries out itself.
enum class EditorAction {
    title,
    bold,
    italic,
    blockquote,
    link,
    image,
    code,
    list,
    strikethrough,
    separator,
    clean,
    save,
    files,
    config,
};

inline constexpr EditorAction allEditorActions[] = {
    EditorAction::title,      EditorAction::bold,   EditorAction::italic,
    EditorAction::blockquote, EditorAction::link,   EditorAction::image,
    EditorAction::code,       EditorAction::list,   EditorAction::strikethrough,
    EditorAction::separator,  EditorAction::clean,  EditorAction::save,
    EditorAction::files,      EditorAction::config,
};

// Headings go from level 1 to this.
inline constexpr int headingLevels = 6;

// "MarkdownType.strikethrough" and so on: the text form the actions have always had.
[[nodiscard]] QString toString(EditorAction type);

namespace EditorActions {
// The identity of the action's toolbar entry, e.g. "bold_button".
[[nodiscard]] QString key(EditorAction type);
[[nodiscard]] Icons::Glyph icon(EditorAction type);
} // namespace EditorActions

// The outcome of one formatting action.
struct ResultMarkdown {
    QString newText;
    // Length of the inserted piece: the cursor goes this far past the selection's start.
    int insertedLength;
    // How far the cursor steps back from the piece's end when nothing was selected.
    int replaceCursorIndex;

    bool operator==(const ResultMarkdown &) const = default;
};

class FormatMarkdown
{
public:
    FormatMarkdown() = delete;

    // Applies `type` to the selection between `start` and `end` (either order; equal offsets are
    // a bare cursor) in `data`, in UTF-16 code units. Inserts markup only; never removes any.
    // Code around a selection of several lines puts its fences on lines of their own, and a rule
    // after text on its line comes after a blank line, so neither changes what the text around
    // it means.
    // Throws std::out_of_range for an offset outside the text and std::invalid_argument for
    // clean, save, files and config, which are no formatting.
    [[nodiscard]] static ResultMarkdown convertToMarkdown(EditorAction type, const QString &data,
                                                          int start, int end, int headingLevel = 1);
};
