#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

class QTextCharFormat;
class StyledRun;

// A text style in which every attribute is optional: an unset attribute is inherited from the
// style beneath it (the parent run, or the sheet's base for the element).
struct TextStyle {
    std::optional<QColor> color;
    std::optional<qreal> fontSize; // logical pixels
    std::optional<int> fontWeight; // 100..900, 700 is bold
    std::optional<bool> italic;
    std::optional<QColor> background;
    std::optional<QString> fontFamily;
    std::optional<bool> lineThrough;

    // The attributes of `over` win wherever they are set.
    [[nodiscard]] TextStyle mergedWith(const TextStyle &over) const;
    // Writes the set attributes into `format`, leaving the others untouched.
    void applyTo(QTextCharFormat &format) const;

    bool operator==(const TextStyle &) const = default;
};

// One run inside a tree of styled text, read-only. Valid while the StyledRun that holds the tree
// lives and is not changed.
class StyledRunView
{
public:
    // The run's own text, drawn before its children; nothing when it has none.
    [[nodiscard]] std::optional<QStringView> text() const;
    // The run's own style, or null when it takes every attribute from its parent. Runs of one tree
    // that were given equal styles share one object, so its address tells styles apart.
    [[nodiscard]] const TextStyle *style() const;
    // The child runs in drawing order.
    [[nodiscard]] std::vector<StyledRunView> children() const;
    // All text of the run and its descendants, in drawing order.
    [[nodiscard]] QString plainText() const;

    // Equal when both have the same texts, equal styles and equal children, wherever they are held.
    bool operator==(const StyledRunView &other) const;

private:
    friend class StyledRun;
    StyledRunView(const StyledRun *tree, qsizetype index) : m_tree(tree), m_index(index) {}

    const StyledRun *m_tree;
    qsizetype m_index;
};

// A tree of styled text read out for drawing: every run's text, in drawing order, with the style
// it shows in.
struct StyledPieces {
    struct Piece {
        QStringView text; // points into the tree it was read from; never empty
        qsizetype style;  // index into `styles`
    };
    // The styles the pieces show in, each the inherited style under the styles of a run and of its
    // ancestors. Runs under the same chain of styles share one entry.
    std::vector<TextStyle> styles;
    std::vector<Piece> pieces;
};

// A node of styled text: its own text comes first, then its children in order; children inherit
// every attribute they leave unset.
//
// A run holds its whole tree as one value: the runs are small records in drawing order that point
// into one store of text and one table of the tree's distinct styles. A highlighted code block of
// a great many runs thus costs little more than its text.
class StyledRun
{
public:
    // No text, no style and no children.
    StyledRun() = default;
    explicit StyledRun(std::optional<QString> text, std::optional<TextStyle> style = std::nullopt,
                       const std::vector<StyledRun> &children = {});

    // Appends a copy of `child` and its descendants after this run's children.
    void appendChild(const StyledRun &child);

    [[nodiscard]] StyledRunView view() const { return {this, 0}; }
    [[nodiscard]] std::optional<QStringView> text() const { return view().text(); }
    [[nodiscard]] const TextStyle *style() const { return view().style(); }
    [[nodiscard]] std::vector<StyledRunView> children() const { return view().children(); }
    [[nodiscard]] QString plainText() const { return view().plainText(); }

    // Every non-empty text of the tree in drawing order, each with the style it shows in:
    // `inherited` under the styles of its run and of that run's ancestors.
    [[nodiscard]] StyledPieces pieces(const TextStyle &inherited) const;

    bool operator==(const StyledRun &other) const { return view() == other.view(); }

private:
    friend class StyledRunView;
    friend class StretchedRunBuilder;

    // One run. Runs stand in drawing order (each before its descendants), so a run's children
    // follow it, each after the previous child's descendants. Their texts lie end to end in
    // m_text in the same order, so a run's text begins where the previous run's ends.
    struct Node {
        qsizetype textEnd = 0;
        qint32 style = -1;            // index into m_styles, -1: none of its own
        quint32 descendants : 31 = 0; // room for two billion runs, 32 GB of these records
        quint32 hasText : 1 = 0;
    };
    static_assert(sizeof(Node) == 16);

    [[nodiscard]] const Node &node(qsizetype index) const;
    [[nodiscard]] qsizetype textStart(qsizetype index) const;
    [[nodiscard]] qsizetype subtreeEnd(qsizetype index) const;
    // The index of `style` in m_styles, added there unless an equal style already is.
    qint32 shareStyle(const TextStyle &style);

    QString m_text;                  // every run's text, end to end in drawing order
    std::vector<TextStyle> m_styles; // distinct
    std::vector<Node> m_nodes;       // empty stands for a run without text, style or children
};

// Builds a run whose children cut one text into consecutive stretches, each plain or in one of a
// few styles. The children point into that text and share the styles instead of holding copies.
class StretchedRunBuilder
{
public:
    using StyleId = qint32;

    // The run will have `style` and no text of its own; its children cut `text` from its start.
    StretchedRunBuilder(QString text, std::optional<TextStyle> style);

    // The id that makes a stretch show in `style`; equal styles get the same id.
    [[nodiscard]] StyleId shareStyle(const TextStyle &style);
    // Makes room for `count` more stretches.
    void reserve(qsizetype count);
    // Appends a child holding the next `length` code units of the text, in the style `style`
    // names, or plain without one. Throws std::out_of_range when fewer than `length` are left.
    void appendStretch(qsizetype length, std::optional<StyleId> style = std::nullopt)
    {
        if (length < 0 || length > m_run.m_text.size() - m_cut)
            throwPastTheEnd();
        Q_ASSERT(!style || (*style >= 0 && std::size_t(*style) < m_run.m_styles.size()));
        m_cut += length;
        m_run.m_nodes.push_back({.textEnd = m_cut, .style = style.value_or(-1), .hasText = 1});
    }

    // The run with the stretches appended so far, without the text they leave over; the builder is
    // spent.
    [[nodiscard]] StyledRun take();

private:
    [[noreturn]] static void throwPastTheEnd();

    StyledRun m_run;
    qsizetype m_cut = 0; // where the next stretch starts
};

// Styled form of a code block's text (its final line feed removed).
using CodeBlockHighlighter = std::function<StyledRun(const QString &code)>;
