#pragma once

#include <QTextBlock>
#include <QTextBlockUserData>

// What the view keeps for one box between paints, on the box's opening block: how far the box
// reaches, how far its code is scrolled sideways, and its width as last measured.
struct BoxFormatState : QTextBlockUserData {
    explicit BoxFormatState(int blocks) : blockCount(blocks) {}

    int blockCount;         // from the opening to the closing block
    qreal scrolled = 0;     // code boxes: how far the lines are moved to the left
    qreal measuredFor = -1; // the text width the measures below were taken at; -1: none yet
    qreal contentRight = 0; // where the content ends, at most where the box may end
    qreal widestLine = 0;   // code boxes: the widest line's right edge, unclipped
};

// A code block or block quote drawn as a rounded box around a run of blocks (see
// markdown_format_properties.h for how the document holds it). Cheap to copy; finding a box from
// one of its blocks takes a few look-ups of block numbers, never a walk over the document.
class BoxFormat
{
public:
    BoxFormat() = default;

    // The innermost box that holds `block`; its opening and closing blocks hold their own box.
    // Invalid for a block outside every box.
    [[nodiscard]] static BoxFormat around(const QTextBlock &block);
    // Records, when a box's last block is written, which block closes the box opened by
    // `opening`.
    static void close(QTextBlock opening, const QTextBlock &closing);
    // Whether `block` opens a box.
    [[nodiscard]] static bool opens(const QTextBlock &block);

    [[nodiscard]] bool isValid() const { return m_opening.isValid(); }
    [[nodiscard]] const QTextBlock &opening() const { return m_opening; }
    [[nodiscard]] QTextBlock closing() const;
    // The box around this one; invalid at the top level.
    [[nodiscard]] BoxFormat outer() const;
    // How many boxes hold this one, itself included.
    [[nodiscard]] int depth() const;

    [[nodiscard]] QTextBlockFormat format() const { return m_opening.blockFormat(); }
    [[nodiscard]] bool holdsCode() const;
    [[nodiscard]] qreal left() const;
    [[nodiscard]] qreal inset() const;
    // Where the box's own blocks start: its left edge plus its inset.
    [[nodiscard]] qreal contentLeft() const { return left() + inset(); }
    // Null until the box is closed.
    [[nodiscard]] BoxFormatState *state() const;

    bool operator==(const BoxFormat &other) const { return m_opening == other.m_opening; }

private:
    explicit BoxFormat(const QTextBlock &opening) : m_opening(opening) {}

    QTextBlock m_opening;
};
