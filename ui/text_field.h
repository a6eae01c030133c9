#pragma once

#include "base/spliced_text.h"
#include "ui/elision_marks.h"
#include "ui/text_holder.h"

#include <QPointer>

#include <QPlainTextEdit>

#include <optional>

class QMenu;
class QTimer;
class TextBinding;

// A multi-line plain-text field bound to a TextHolder. A user edit reaches the holder as exactly
// one change; a change of the holder reaches the field as the smallest edit, so undo, redo and the
// scroll position survive it.
class TextField : public QPlainTextEdit
{
    Q_OBJECT

public:
    // Shows `holder` and edits it; the field stays usable, unbound, should the holder go first.
    explicit TextField(TextHolder *holder, QWidget *parent = nullptr);

    // The caret is drawn by the field itself, so it can take a colour and a width of its own.
    void setCaretColor(const QColor &color);
    void setCaretWidth(int width);
    // Empty space between the field's edges and its text.
    void setInsets(const QMargins &insets) { setViewportMargins(insets); }
    // The text as the field holds it: the holder's text, its line breaks as line feeds; of a long
    // first text, what has gone in so far (the rest follows on idle turns). Its
    // document may hold less: a long run in which a line cannot be broken shows by its head and a
    // mark that stands for the rest (see ElisionMarks). Offsets into the text and positions in the
    // document are told one from the other here.
    [[nodiscard]] const QString &shownText() const { return m_mirror.text(); }
    [[nodiscard]] qsizetype textOffset(int position) const;
    // An offset inside a hidden part lies before its mark, or after it when `afterHidden`.
    [[nodiscard]] int documentPosition(qsizetype offset, bool afterHidden = false) const;
    // The selection in text offsets.
    [[nodiscard]] TextSelection textSelection() const;

    // A long first text goes in on idle turns after its first screens (see shownText): this puts
    // in what still waits, for work that reads and writes the whole text.
    void takeInWholeText();

    // The first line the field shows: where it starts in the text, and its top in the viewport
    // (negative when it is partly scrolled out).
    struct TopLine {
        qsizetype offset;
        qreal top;
    };
    [[nodiscard]] TopLine topLine() const;
    // Whether the caret's line shows whole in the viewport. Costs a walk over the lines in view.
    [[nodiscard]] bool isCaretInView() const;

signals:
    // The text as the field holds it changed: `edit` turned the text before into `shownText()`.
    // Told for every change of the document's text, whoever made it.
    void shownTextChanged(const TextEdit &edit);
    // The context menu for `position` (viewport coordinates) is about to show: a receiver may put
    // entries of its own into `menu`.
    void contextMenuAboutToShow(QMenu *menu, const QPoint &position);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    [[nodiscard]] bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    [[nodiscard]] QMimeData *createMimeDataFromSelection() const override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void takeDocumentChange(int position, int charsRemoved, int charsAdded);
    void tellShownChange(const TextEdit &edit);
    [[nodiscard]] QString documentCharacters(int position, int length) const;
    [[nodiscard]] QString documentText(int position, int length) const;
    [[nodiscard]] QList<ElisionMarks::Placed> marksIn(int position,
                                                      const QString &characters) const;
    void insertShown(QTextCursor &cursor, const QString &text);
    void keepLayoutsOfLongParagraphs(int from, int to);
    void publishToHolder();
    // `edit` turned the holder's text into the field's; nothing when it is not known.
    void publishEdit(const std::optional<TextEdit> &edit);
    void showHolderValue(const TextEditingValue &value);
    void showWaitingHolderValue();
    int applyWithItsScrollBar(const QString &target);
    int applyAsStartingTextWhenFirst(const QString &target);
    int applySmallestEdit(const QString &target);
    void showSelection(const TextSelection &wanted);
    void tellQuietChange();
    [[nodiscard]] QString headToShowFirst(const QString &text);
    [[nodiscard]] QStringView stillWaiting() const;
    [[nodiscard]] bool isEchoOfWaitingText(const QString &text) const;
    [[nodiscard]] QString heldText(const std::optional<TextEdit> &edit) const;
    void appendWaitingSlices();
    void appendWaitingUpTo(qsizetype end);
    [[nodiscard]] QTextCursor documentCursor(const TextSelection &selection) const;
    void restartCaretBlink();

    TextBinding *m_binding = nullptr;
    // The field's text as the holder last saw it; kept in step with every document change by
    // replacing only what changed, so a keystroke never reads the whole document. It shares its
    // data with the text it hands the holder, so the next change copies it once.
    SplicedText m_mirror;
    ElisionMarks m_marks;
    QColor m_caretColor;
    int m_caretWidth = 2;
    bool m_caretOn = false;
    QTimer *m_caretBlink;
    bool m_holderValueWaits = false; // a long text came while the field was hidden
    // The holder's text is the mirror but for its line breaks ("\r\n" in a draft written
    // elsewhere), and keeps them until the user edits.
    bool m_holderBreaksDiffer = false;
    // A change of the text made while the field's signals were held back, still to be told.
    struct QuietChange {
        TextEdit edit;
        qsizetype lengthBefore;
    };
    std::optional<QuietChange> m_quietChange;
    // A long first text goes in a slice at a time: the first screens at once, the rest on idle
    // turns, so the window shows without waiting for Qt to take the whole text in. Meanwhile the
    // document and the mirror hold what is in so far, and the holder's text is the mirror followed
    // by what still waits: the end of `m_waitingText` from `m_waitingFrom` on. Undo starts once the
    // whole text is in.
    QString m_waitingText;
    qsizetype m_waitingFrom = 0;
    QTimer *m_slicer;
    bool m_appendingSlice = false;
};
