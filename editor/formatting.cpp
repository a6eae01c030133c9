/*
 * Turns a toolbar action and a selection into a new text with Markdown in it. convertToMarkdown
 * orders and checks the offsets, markupFor builds the piece that replaces the selection, and the
 * result joins it to the untouched text on both sides. The caller moves the cursor itself, from
 * the two numbers returned. The tables of names, keys and glyphs are indexed by the value of
 * EditorAction, so their order must follow the enum's.
 */
#include "editor/formatting.h"

#include <stdexcept>

namespace {

struct Markup {
    QString changedData;
    int replaceCursorIndex;
};

// An empty selection still splits into one empty line, so the prefix alone is inserted; a
// selection that ends in a newline gets a bare prefix after it.
QString prefixEveryLine(const QString &selected, const QString &prefix)
{
    QStringList lines = selected.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line.prepend(prefix);
    return lines.join(QLatin1Char('\n'));
}

// The text of the line that holds `offset`, up to `offset`.
QStringView lineBefore(const QString &text, int offset)
{
    // Searching back from -1 would start at the end of the text.
    const int lineStart =
        offset == 0 ? 0 : int(text.lastIndexOf(QLatin1Char('\n'), offset - 1)) + 1;
    // In "ab\ncd" with offset 4 the newline is found at 2, the line starts at 3 and the result is
    // "c". It is a view into the text, which must outlive it.
    return QStringView(text).mid(lineStart, offset - lineStart);
}

bool hasTextBeforeOnItsLine(const QString &text, int offset)
{
    return offset > 0 && text.at(offset - 1) != QLatin1Char('\n');
}

bool hasTextAfterOnItsLine(const QString &text, int offset)
{
    // The offset may equal the text's size, where at() would be out of range, so the size is
    // tested first.
    return offset < text.size() && text.at(offset) != QLatin1Char('\n');
}

// A fence must stand on a line of its own: on one line with the code, the first code line would
// be read as the fence's info string and the closing fence would never close.
QString fencedOnOwnLines(const QString &text, int from, int to)
{
    const QString fence = QStringLiteral("```");
    const QString code = text.mid(from, to - from);
    if (!code.contains(QLatin1Char('\n')))
        return fence + code + fence;
    // A break is added only where the text has none: with "a\nb" selected in "x a\nb", one goes
    // before the opening fence and none after the closing one.
    const QString before = hasTextBeforeOnItsLine(text, from) ? QStringLiteral("\n") : QString();
    const QString after = hasTextAfterOnItsLine(text, to) ? QStringLiteral("\n") : QString();
    return before + fence + QLatin1Char('\n') + code + QLatin1Char('\n') + fence + after;
}

// Under a line of text, a line of hyphens underlines it into a heading; a blank line between
// keeps the rule a rule.
QString ruleBefore(const QString &text, int from, const QString &selected)
{
    const QString rule = QStringLiteral("\n------\n") + selected;
    // The rule already opens with a newline, which ends the current line; a second one makes the
    // blank line. White space alone before the selection counts as no text.
    return lineBefore(text, from).trimmed().isEmpty() ? rule : QLatin1Char('\n') + rule;
}

// The second value is how far the cursor steps back from the piece's end when nothing was
// selected: "****" less 2 lands between the pairs, "[]()" less 3 just after the opening bracket.
Markup markupFor(EditorAction type, const QString &text, int from, int to, int headingLevel)
{
    const QString selected = text.mid(from, to - from);
    switch (type) {
    case EditorAction::bold:
        return {QStringLiteral("**") + selected + QStringLiteral("**"), 2};
    case EditorAction::italic:
        return {QStringLiteral("_") + selected + QStringLiteral("_"), 1};
    case EditorAction::strikethrough:
        return {QStringLiteral("~~") + selected + QStringLiteral("~~"), 2};
    case EditorAction::link:
        return {QStringLiteral("[") + selected + QStringLiteral("](") + selected +
                    QStringLiteral(")"),
                3};
    case EditorAction::image:
        return {QStringLiteral("![") + selected + QStringLiteral("](") + selected +
                    QStringLiteral(")"),
                3};
    case EditorAction::code:
        return {fencedOnOwnLines(text, from, to), 3};
    case EditorAction::title:
        // qMax keeps a negative level from becoming a negative count; level 3 gives "### ".
        return {QString(qMax(headingLevel, 0), QLatin1Char('#')) + QLatin1Char(' ') + selected, 0};
    case EditorAction::list:
        return {prefixEveryLine(selected, QStringLiteral("* ")), 0};
    case EditorAction::blockquote:
        return {prefixEveryLine(selected, QStringLiteral("> ")), 0};
    case EditorAction::separator:
        return {ruleBefore(text, from, selected), 0};
    case EditorAction::clean:
    case EditorAction::save:
    case EditorAction::files:
    case EditorAction::config:
        break;
    }
    throw std::invalid_argument(("no markup for " + toString(type)).toStdString());
}

} // namespace

QString toString(EditorAction type)
{
    static const char *const names[] = {"title", "bold", "italic", "blockquote",    "link",
                                        "image", "code", "list",   "strikethrough", "separator",
                                        "clean", "save", "files",  "config"};
    return QStringLiteral("MarkdownType.") + QLatin1String(names[static_cast<int>(type)]);
}

QString EditorActions::key(EditorAction type)
{
    static const char *const keys[] = {
        "H#_button",    "bold_button", "italic_button", "quote_button",         "link_button",
        "image_button", "code_button", "list_button",   "strikethrough_button", "separator_button",
        "clean_button", "save_button", "files_button",  "config_button"};
    return QLatin1String(keys[static_cast<int>(type)]);
}

Icons::Glyph EditorActions::icon(EditorAction type)
{
    using Icons::Glyph;
    static constexpr Glyph glyphs[] = {
        Glyph::textFields, Glyph::formatBold, Glyph::formatItalic,  Glyph::formatQuote,
        Glyph::link,       Glyph::image,      Glyph::code,          Glyph::formatListBulleted,
        Glyph::remove,     Glyph::title,      Glyph::deleteOutline, Glyph::save,
        Glyph::listAlt,    Glyph::settings};
    return glyphs[static_cast<int>(type)];
}

ResultMarkdown FormatMarkdown::convertToMarkdown(EditorAction type, const QString &data, int start,
                                                 int end, int headingLevel)
{
    // A selection made backwards, such as 5 to 2, becomes 2 to 5.
    const int from = qMin(start, end);
    const int to = qMax(start, end);
    if (from < 0 || to > data.size())
        throw std::out_of_range("selection " + std::to_string(start) + ".." + std::to_string(end) +
                                " lies outside a text of " + std::to_string(data.size()) +
                                " code units");
    const Markup markup = markupFor(type, data, from, to, headingLevel);
    // Bold on 4 to 6 of "say hi now" gives "say **hi** now", with 6 units inserted and 2 to step
    // back.
    const QString newText = data.left(from) + markup.changedData + data.mid(to);
    return {newText, int(markup.changedData.size()), markup.replaceCursorIndex};
}
