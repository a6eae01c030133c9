#pragma once

#include "editor/editor_style_colors.h"
#include "markdown/front_matter.h"
#include "markdown/recording.h"
#include "markdown/source_reading.h"

#include <QObject>
#include <QTextCharFormat>

#include <functional>
#include <optional>
#include <vector>

class QTextBlock;
class QTimer;
class TextField;

// Shows the Markdown a field holds with styles, read as the preview reads it, without changing a
// character: the styles are laid on the lines' layouts, beside the document's own content, so
// the text, undo, the draft and find never see them.
//
// A change restyles the top-level elements it touched, and those whose reading it changed (an
// opened fence reaches down to where the reading agrees again): the recording of the text says
// which. What is more than a screen is styled on idle turns, what shows first. An element too
// long to read on each keystroke shows only as the lines of its kind (a code block's band).
class EditorStyler : public QObject
{
    Q_OBJECT

public:
    EditorStyler(TextField *field, EditorStyleColors colors);

    // Off, the field shows its text plain; back on, it is styled again, what shows first.
    void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    // Another look's colours: the text is styled again in them, what shows first.
    void setColors(EditorStyleColors colors);

    // The field's text as read (front matter left out), kept up to date with every change; a
    // reading that waits (see hasWaitingLines) is done first.
    [[nodiscard]] const MarkdownRecording &reading();
    // The address of the link whose text holds the text offset `offset`.
    [[nodiscard]] std::optional<QString> linkAddressAt(qsizetype offset) const;

    // Whether some lines still wait to be styled on idle turns, or the text to be read again.
    [[nodiscard]] bool hasWaitingLines() const;
    // Reads the text again if that waits, then styles waiting lines until about `milliseconds`
    // have passed (at least one part).
    void styleWaiting(int milliseconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Text offsets, both ends inside: [from, to].
    struct Range {
        qsizetype from;
        qsizetype to;
    };
    struct BlockSpan;

    void takeEdit(const TextEdit &edit);
    void readAfterPause();
    void readWaitingText();
    void styleFirstScreenAlone();
    [[nodiscard]] bool insideElementTooLongToRead(const TextEdit &edit) const;
    void restyleChange(const TextEdit &edit, const ParseChange &change);
    ParseChange updateReading(const TextEdit &edit);
    void restyle(Range range);
    Range styleNow(Range range);
    void keepingCaretInView(const std::function<void()> &styling);
    [[nodiscard]] Range visibleRange() const;
    void waitToStyle(Range range);
    void shiftWaiting(const TextEdit &edit);
    [[nodiscard]] BlockSpan blockSpanOf(Range range) const;
    [[nodiscard]] Range wholeElements(Range range) const;
    [[nodiscard]] std::vector<SourceStretch> stretchesIn(Range range,
                                                         const MarkdownRecording &reading) const;
    void layStretches(const BlockSpan &span, const std::vector<SourceStretch> &stretches);
    [[nodiscard]] QTextCharFormat formatOf(const SourceStretch &stretch) const;
    [[nodiscard]] bool isTooLongToRead(const SourceRange &element) const;
    void clearStyles();
    void paintCodeBands();
    bool openLinkAt(const QPoint &point);

    TextField *m_field;
    // Kept apart from the field: while the field is taken down, its viewport still hears events,
    // and the field can no longer be asked for it.
    QWidget *m_viewport;
    EditorStyleColors m_colors;
    MarkdownRecording m_recording;
    std::optional<FrontMatter> m_frontMatter;
    bool m_enabled = true;
    std::vector<Range> m_waiting;
    QTimer *m_idle;
    // Runs while the reading waits: for typing inside an element too long to read to pause, or for
    // the next turn after a long text was put in.
    QTimer *m_pause;
    QStringList m_monospace;
};
