/*
 * Wraps or prefixes a selected part of a text with Markdown marks and returns the whole new text,
 * the length of the inserted part and a cursor offset. `convertToMarkdown` checks the selection
 * and splices in what `markupFor` builds for it. The name, key and icon lookups are tables indexed
 * by the enum's value, so their entries must keep the enum's order.
 */
#include "format_markdown.h"

#include <stdexcept>

namespace {

struct Markup {
    QString changedData;
    // Equals the characters after the first insertion point when nothing is selected: `****` has 4
    // and 4 - 2 is its middle, while `[]()` has 4 and 4 - 3 falls between the square brackets.
    int replaceCursorIndex;
};

// Empty lines get the prefix too, and an empty selection counts as one line, so it yields the
// prefix alone. With `> `, "a\n\nb" becomes "> a\n> \n> b".
QString prefixEveryLine(const QString &selected, const QString &prefix)
{
    QStringList lines = selected.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line.prepend(prefix);
    return lines.join(QLatin1Char('\n'));
}

Markup markupFor(MarkdownType type, const QString &selected, int titleSize)
{
    switch (type) {
    case MarkdownType::bold:
        return {QStringLiteral("**") + selected + QStringLiteral("**"), 2};
    case MarkdownType::italic:
        return {QStringLiteral("_") + selected + QStringLiteral("_"), 1};
    case MarkdownType::strikethrough:
        return {QStringLiteral("~~") + selected + QStringLiteral("~~"), 2};
    case MarkdownType::link:
        // The selection serves as both label and address: `x` becomes `[x](x)`.
        return {QStringLiteral("[") + selected + QStringLiteral("](") + selected +
                    QStringLiteral(")"),
                3};
    case MarkdownType::image:
        return {QStringLiteral("![") + selected + QStringLiteral("](") + selected +
                    QStringLiteral(")"),
                3};
    case MarkdownType::code:
        return {QStringLiteral("```") + selected + QStringLiteral("```"), 3};
    case MarkdownType::title:
        // Only the start of the selection is marked, even if it spans several lines. Size 2 turns
        // `Plan` into `## Plan`; a negative size counts as 0 and leaves just the space.
        return {QString(qMax(titleSize, 0), QLatin1Char('#')) + QLatin1Char(' ') + selected, 0};
    case MarkdownType::list:
        return {prefixEveryLine(selected, QStringLiteral("* ")), 0};
    case MarkdownType::blockquote:
        return {prefixEveryLine(selected, QStringLiteral("> ")), 0};
    case MarkdownType::separator:
        return {QStringLiteral("\n------\n") + selected, 0};
    case MarkdownType::clean:
    case MarkdownType::save:
    case MarkdownType::files:
    case MarkdownType::config:
        break;
    }
    throw std::invalid_argument(("no markup for " + toString(type)).toStdString());
}

} // namespace

QString toString(MarkdownType type)
{
    static const char *const names[] = {"title", "bold", "italic", "blockquote",    "link",
                                        "image", "code", "list",   "strikethrough", "separator",
                                        "clean", "save", "files",  "config"};
    return QStringLiteral("MarkdownType.") + QLatin1String(names[static_cast<int>(type)]);
}

QString MarkownTypeExtension::key(MarkdownType type)
{
    static const char *const keys[] = {
        "H#_button",    "bold_button", "italic_button", "quote_button",         "link_button",
        "image_button", "code_button", "list_button",   "strikethrough_button", "separator_button",
        "clean_button", "save_button", "files_button",  "config_button"};
    return QLatin1String(keys[static_cast<int>(type)]);
}

Icons::Glyph MarkownTypeExtension::icon(MarkdownType type)
{
    using Icons::Glyph;
    // The glyph named `title` stands at the separator's position; the title action shows
    // `textFields`.
    static constexpr Glyph glyphs[] = {
        Glyph::textFields, Glyph::formatBold, Glyph::formatItalic,  Glyph::formatQuote,
        Glyph::link,       Glyph::image,      Glyph::code,          Glyph::formatListBulleted,
        Glyph::remove,     Glyph::title,      Glyph::deleteOutline, Glyph::save,
        Glyph::listAlt,    Glyph::settings};
    return glyphs[static_cast<int>(type)];
}

ResultMarkdown FormatMarkdown::convertToMarkdown(MarkdownType type, const QString &data, int start,
                                                 int end, int titleSize)
{
    // A selection dragged backwards arrives with `start` after `end`, so both are ordered first.
    // Bold on "a word" with 6 and 2 takes "word" from 2 to 6 and gives "a **word**", length 8 and
    // offset 2.
    const int from = qMin(start, end);
    const int to = qMax(start, end);
    if (from < 0 || to > data.size())
        throw std::out_of_range("selection " + std::to_string(start) + ".." + std::to_string(end) +
                                " lies outside a text of " + std::to_string(data.size()) +
                                " code units");
    const Markup markup = markupFor(type, data.mid(from, to - from), titleSize);
    const QString newText = data.left(from) + markup.changedData + data.mid(to);
    return {newText, int(markup.changedData.size()), markup.replaceCursorIndex};
}
