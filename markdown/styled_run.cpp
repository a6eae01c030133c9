/*
 * Keeps a tree of styled text in flat arrays and reads it back as views, comparisons or pieces
 * ready to draw. A subtree is a contiguous range of node indexes ending at subtreeEnd, and each
 * node stores just where its text ends, so finding children, ancestors and texts is index
 * arithmetic. Nodes name styles by index into their own tree's table, so copying nodes between
 * trees means translating those indexes. StretchedRunBuilder fills the same arrays directly and
 * leaves the root's descendant count unset until take, which must come last.
 */
#include "markdown/styled_run.h"

#include <QTextCharFormat>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace {

template <typename T> void takeIfSet(std::optional<T> &target, const std::optional<T> &source)
{
    if (source)
        target = source;
}

} // namespace

TextStyle TextStyle::mergedWith(const TextStyle &over) const
{
    TextStyle merged = *this;
    takeIfSet(merged.color, over.color);
    takeIfSet(merged.fontSize, over.fontSize);
    takeIfSet(merged.fontWeight, over.fontWeight);
    takeIfSet(merged.italic, over.italic);
    takeIfSet(merged.background, over.background);
    takeIfSet(merged.fontFamily, over.fontFamily);
    takeIfSet(merged.lineThrough, over.lineThrough);
    return merged;
}

void TextStyle::applyTo(QTextCharFormat &format) const
{
    if (color)
        format.setForeground(*color);
    // The pixel size is stored as an integer, so a fractional size is rounded: 13.6 becomes 14.
    if (fontSize)
        format.setProperty(QTextFormat::FontPixelSize, qRound(*fontSize));
    if (fontWeight)
        format.setFontWeight(*fontWeight);
    if (italic)
        format.setFontItalic(*italic);
    if (background)
        format.setBackground(*background);
    if (fontFamily)
        format.setFontFamilies({*fontFamily});
    if (lineThrough)
        format.setFontStrikeOut(*lineThrough);
}

std::optional<QStringView> StyledRunView::text() const
{
    // The flag, not the length, decides: a run given an empty string yields an empty view, while a
    // run without text yields nothing, though both span zero code units.
    if (!m_tree->node(m_index).hasText)
        return std::nullopt;
    const qsizetype start = m_tree->textStart(m_index);
    return QStringView(m_tree->m_text).sliced(start, m_tree->node(m_index).textEnd - start);
}

const TextStyle *StyledRunView::style() const
{
    const qint32 style = m_tree->node(m_index).style;
    return style < 0 ? nullptr : &m_tree->m_styles[std::size_t(style)];
}

std::vector<StyledRunView> StyledRunView::children() const
{
    std::vector<StyledRunView> children;
    const qsizetype end = m_tree->subtreeEnd(m_index);
    // Jumps over each child's descendants. With root 0, child 1 holding grandchild 2, and child 3,
    // the index goes 1, 3 and stops at 4.
    for (qsizetype child = m_index + 1; child < end; child = m_tree->subtreeEnd(child))
        children.push_back({m_tree, child});
    return children;
}

QString StyledRunView::plainText() const
{
    // The texts of a run and its descendants lie end to end.
    const qsizetype start = m_tree->textStart(m_index);
    const qsizetype end = m_tree->node(m_tree->subtreeEnd(m_index) - 1).textEnd;
    // Returning the whole string shares its data instead of copying the characters, which `sliced`
    // would do.
    if (start == 0 && end == m_tree->m_text.size())
        return m_tree->m_text;
    return m_tree->m_text.sliced(start, end - start);
}

bool StyledRunView::operator==(const StyledRunView &other) const
{
    // The runs in drawing order, with their descendant counts, spell out the whole shape.
    const qsizetype count = m_tree->subtreeEnd(m_index) - m_index;
    // The bound comes from this side alone. It holds for the other tree too, because the first
    // pass compares both roots' descendant counts and returns before a smaller subtree could be
    // overrun. Styles are compared by value, since equal styles may have different indexes in two
    // trees.
    for (qsizetype i = 0; i < count; ++i) {
        const StyledRunView mine{m_tree, m_index + i};
        const StyledRunView theirs{other.m_tree, other.m_index + i};
        const TextStyle *myStyle = mine.style();
        const TextStyle *theirStyle = theirs.style();
        if (m_tree->node(mine.m_index).descendants !=
                other.m_tree->node(theirs.m_index).descendants ||
            mine.text() != theirs.text() || bool(myStyle) != bool(theirStyle) ||
            (myStyle && *myStyle != *theirStyle))
            return false;
    }
    return true;
}

StyledRun::StyledRun(std::optional<QString> text, std::optional<TextStyle> style,
                     const std::vector<StyledRun> &children)
{
    Node &root = m_nodes.emplace_back();
    if (text) {
        m_text = std::move(*text);
        root.textEnd = m_text.size();
        root.hasText = 1;
    }
    if (style)
        root.style = shareStyle(*style);
    for (const StyledRun &child : children)
        appendChild(child);
}

void StyledRun::appendChild(const StyledRun &child)
{
    // The copying below reads the child's arrays while growing this run's, so a run appended to
    // itself is copied first.
    if (&child == this) {
        appendChild(StyledRun(child));
        return;
    }
    // A default-constructed run has no record at all; the root must exist before children can
    // follow it and be counted in it.
    if (m_nodes.empty())
        m_nodes.emplace_back();
    const qsizetype textOffset = m_text.size();
    m_text += child.m_text;
    std::vector<qint32> styleIndex;
    // Maps the child's style indexes to this tree's: child styles [B, A] appended to a table [A]
    // give [1, 0] and leave the table as [A, B].
    for (const TextStyle &style : child.m_styles)
        styleIndex.push_back(shareStyle(style));
    const qsizetype count = child.subtreeEnd(0);
    for (qsizetype i = 0; i < count; ++i) {
        Node node = child.node(i);
        // Only text ends and style indexes need adjusting, as descendant counts are relative. A
        // node ending at 3 ends at 8 once 5 code units precede it.
        node.textEnd += textOffset;
        if (node.style >= 0)
            node.style = styleIndex[std::size_t(node.style)];
        m_nodes.push_back(node);
    }
    m_nodes.front().descendants += quint32(count);
}

StyledPieces StyledRun::pieces(const TextStyle &inherited) const
{
    StyledPieces out;
    out.styles.push_back(inherited);
    // The style a run shows in depends only on what its parent shows in and on its own style.
    std::map<std::pair<qsizetype, qint32>, qsizetype> shownUnder;
    struct Ancestor {
        qsizetype end; // just past its descendants
        qsizetype shown;
    };
    std::vector<Ancestor> ancestors;
    const qsizetype count = subtreeEnd(0);
    for (qsizetype i = 0; i < count; ++i) {
        // A loop, because several nested runs can end at the same index.
        while (!ancestors.empty() && ancestors.back().end == i)
            ancestors.pop_back();
        const Node &run = node(i);
        qsizetype shown = ancestors.empty() ? 0 : ancestors.back().shown;
        if (run.style >= 0) {
            // The candidate index is the one a new entry would get, so it is right only if the
            // merged style is pushed straight after. Index 0 is the inherited style, used by
            // unstyled runs at the top.
            const auto [entry, isNew] =
                shownUnder.try_emplace({shown, run.style}, out.styles.size());
            if (isNew)
                out.styles.push_back(
                    out.styles[std::size_t(shown)].mergedWith(m_styles[std::size_t(run.style)]));
            shown = entry->second;
        }
        const qsizetype start = textStart(i);
        if (run.textEnd > start)
            out.pieces.push_back({QStringView(m_text).sliced(start, run.textEnd - start), shown});
        if (run.descendants > 0)
            ancestors.push_back({subtreeEnd(i), shown});
    }
    return out;
}

const StyledRun::Node &StyledRun::node(qsizetype index) const
{
    // Stands in for the root of a run without records, so such a run still counts as one node:
    // subtreeEnd(0) is 1.
    static const Node bare;
    return m_nodes.empty() ? bare : m_nodes[std::size_t(index)];
}

qsizetype StyledRun::textStart(qsizetype index) const
{
    return index == 0 ? 0 : node(index - 1).textEnd;
}

qsizetype StyledRun::subtreeEnd(qsizetype index) const
{
    return index + 1 + qsizetype(node(index).descendants);
}

qint32 StyledRun::shareStyle(const TextStyle &style)
{
    // A linear search, which suits a table of few distinct styles. Entries are only ever appended,
    // so indexes handed out earlier stay valid.
    const auto found = std::find(m_styles.begin(), m_styles.end(), style);
    if (found != m_styles.end())
        return qint32(found - m_styles.begin());
    m_styles.push_back(style);
    return qint32(m_styles.size() - 1);
}

StretchedRunBuilder::StretchedRunBuilder(QString text, std::optional<TextStyle> style)
    : m_run(std::nullopt, std::move(style))
{
    // Set after the root is built without text, so the root's textEnd stays 0 and the first
    // stretch starts at 0.
    m_run.m_text = std::move(text);
}

StretchedRunBuilder::StyleId StretchedRunBuilder::shareStyle(const TextStyle &style)
{
    return m_run.shareStyle(style);
}

void StretchedRunBuilder::reserve(qsizetype count)
{
    m_run.m_nodes.reserve(m_run.m_nodes.size() + std::size_t(count));
}

void StretchedRunBuilder::throwPastTheEnd()
{
    throw std::out_of_range("StretchedRunBuilder: a stretch runs past the end of the text");
}

StyledRun StretchedRunBuilder::take()
{
    // Text beyond the last stretch belongs to no node and is dropped: stretches of 2 and 3 over
    // "abcdef" leave "abcde".
    m_run.m_text.truncate(m_cut);
    m_run.m_nodes.front().descendants = quint32(m_run.m_nodes.size() - 1);
    return std::move(m_run);
}
