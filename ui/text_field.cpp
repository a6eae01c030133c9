#include "ui/text_field.h"

#include "base/line_breaks.h"
#include "base/long_runs.h"
#include "base/text_edit.h"
#include "ui/elision_mark_object.h"
#include "ui/text_binding.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <utility>

namespace {

// Qt lays a paragraph out whole, and lays out again when the width changes: a text longer than
// this is put in only once the field is shown at its real width.
constexpr qsizetype longText = 64 * 1024;

// A long first text goes in by whole lines: about this much at once, enough for the first screens
// of a wide window, and the rest in slices of about `sliceLength` until `sliceMilliseconds` have
// passed on each idle turn, so that keys and paints wait for no more than a frame.
constexpr qsizetype firstSliceLength = 32 * 1024;
constexpr qsizetype sliceLength = 16 * 1024;
constexpr int sliceMilliseconds = 8;

// Qt lays a paragraph out whole, then throws away what it worked out, and works it out again for
// the whole paragraph each time it places the caret or paints: several passes over it per
// keystroke. A paragraph longer than this keeps its layout, for one pass per keystroke.
constexpr int keptLayoutLength = 16 * 1024;

// The document separates blocks with U+2029; the holder's text uses line feeds.
QString plainFromDocument(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

bool isRedoKey(QKeyEvent *event)
{
    return event->matches(QKeySequence::Redo) ||
           (event->key() == Qt::Key_Z &&
            event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier));
}

TextSelection toLineFeedSelection(QStringView text, const TextSelection &selection)
{
    if (!selection.isValid())
        return selection;
    return {LineBreaks::toLineFeedOffset(text, selection.baseOffset),
            LineBreaks::toLineFeedOffset(text, selection.extentOffset)};
}

TextSelection fromLineFeedSelection(QStringView text, const TextSelection &selection)
{
    return {LineBreaks::fromLineFeedOffset(text, selection.baseOffset),
            LineBreaks::fromLineFeedOffset(text, selection.extentOffset)};
}

// Keys that reach past what a long first text has in so far.
bool needsWholeText(const QKeyEvent *event)
{
    return event->matches(QKeySequence::SelectAll) ||
           event->matches(QKeySequence::MoveToEndOfDocument) ||
           event->matches(QKeySequence::SelectEndOfDocument);
}

bool isEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Whether an enabled action of `window` has the key of `event` as a shortcut.
bool isWindowShortcut(const QWidget *window, const QKeyEvent *event)
{
    const QKeySequence pressed(event->keyCombination());
    const QList<QAction *> actions = window->actions();
    return std::any_of(actions.cbegin(), actions.cend(), [&pressed](const QAction *action) {
        return action->isEnabled() && action->shortcuts().contains(pressed);
    });
}

} // namespace

TextField::TextField(TextHolder *holder, QWidget *parent)
    : QPlainTextEdit(parent), m_caretColor(palette().color(QPalette::Text)),
      m_caretBlink(new QTimer(this)), m_slicer(new QTimer(this))
{
    setTabChangesFocus(false);
    // Lines wrap at the field's width (Qt breaks a word longer than a line too), so the field
    // never scrolls sideways: the last lines of a long text, laid out before the vertical scroll
    // bar took its place, would otherwise bring a bar that scrolls a few pixels.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt's own caret takes the text colour; ours is drawn in paintEvent.
    setCursorWidth(0);
    const int flashTime = QApplication::cursorFlashTime();
    m_caretBlink->setInterval(flashTime > 0 ? flashTime / 2 : 500);
    connect(m_caretBlink, &QTimer::timeout, this, [this] {
        m_caretOn = !m_caretOn;
        viewport()->update();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TextField::restartCaretBlink);
    m_slicer->setSingleShot(true);
    connect(m_slicer, &QTimer::timeout, this, &TextField::appendWaitingSlices);
    document()->documentLayout()->registerHandler(ElisionMarkObject::objectType,
                                                  new ElisionMarkObject(this));
    connect(document(), &QTextDocument::contentsChange, this, &TextField::takeDocumentChange);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TextField::publishToHolder);
    connect(this, &QPlainTextEdit::selectionChanged, this, &TextField::publishToHolder);
    m_binding = new TextBinding(holder, this,
                                [this](const TextEditingValue &value) { showHolderValue(value); });
    m_binding->showHolderValue();
}

// A key typed before a waiting text came goes into that text. The window's commands win over the
// field's own editing keys (Ctrl+K would otherwise delete to the end of the line on X11 instead of
// inserting a link).
bool TextField::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod)
        showWaitingHolderValue();
    if (event->type() == QEvent::KeyPress && needsWholeText(static_cast<QKeyEvent *>(event)))
        takeInWholeText();
    if (event->type() == QEvent::ShortcutOverride &&
        isWindowShortcut(window(), static_cast<QKeyEvent *>(event))) {
        event->ignore();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void TextField::keyPressEvent(QKeyEvent *event)
{
    // Qt's undo and redo place the caret only after the document has changed, and tell of it only
    // when its position moved: the holder hears where the caret really stands, so typing and the
    // next action go on there.
    if (event->matches(QKeySequence::Undo)) {
        undo();
        publishToHolder();
        return;
    }
    if (isRedoKey(event)) {
        redo();
        publishToHolder();
        return;
    }
    // Shift+Enter would insert a line separator inside the paragraph; the text knows only line
    // feeds, so every Enter is a line break.
    if (isEnterKey(event)) {
        textCursor().insertText(QStringLiteral("\n"));
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// The menu's undo and redo, like their keys, tell the holder where the caret stands after them.
void TextField::contextMenuEvent(QContextMenuEvent *event)
{
    // Its "select all" takes in the whole text.
    takeInWholeText();
    QMenu *menu = createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &name : {QStringLiteral("edit-undo"), QStringLiteral("edit-redo")}) {
        if (const QAction *action = menu->findChild<QAction *>(name))
            connect(action, &QAction::triggered, this, &TextField::publishToHolder);
    }
    emit contextMenuAboutToShow(menu, event->pos());
    menu->popup(event->globalPos());
}

bool TextField::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

// Only text is taken, with its breaks as line feeds. A clipboard whose owner has quit offers no
// format at all, which Qt's own paste does not survive.
void TextField::insertFromMimeData(const QMimeData *source)
{
    if (!canInsertFromMimeData(source))
        return;
    const QString text = LineBreaks::toLineFeeds(source->text());
    if (text.isEmpty())
        return;
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    insertShown(cursor, text);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

// The text itself, hidden parts and all, exactly as typed.
QMimeData *TextField::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *data = new QMimeData;
    data->setText(
        documentText(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()));
    return data;
}

qsizetype TextField::textOffset(int position) const
{
    return m_marks.textOffset(position);
}

int TextField::documentPosition(qsizetype offset, bool afterHidden) const
{
    return m_marks.position(offset, afterHidden);
}

TextSelection TextField::textSelection() const
{
    const QTextCursor cursor = textCursor();
    return {int(textOffset(cursor.anchor())), int(textOffset(cursor.position()))};
}

TextField::TopLine TextField::topLine() const
{
    const QTextBlock top = firstVisibleBlock();
    if (!top.isValid())
        return {0, 0};
    return {textOffset(top.position()),
            blockBoundingGeometry(top).translated(contentOffset()).top()};
}

// Qt finds the caret's place by walking from the first line in view: a caret far below would
// cost a walk to it, so the walk stops at the viewport's edge.
bool TextField::isCaretInView() const
{
    const int caretBlock = textCursor().blockNumber();
    QTextBlock block = firstVisibleBlock();
    if (!block.isValid() || caretBlock < block.blockNumber())
        return false;
    const qreal viewHeight = viewport()->height();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    for (int number = block.blockNumber(); number < caretBlock; ++number, block = block.next()) {
        top += blockBoundingRect(block).height();
        if (top >= viewHeight)
            return false;
    }
    const QRect caret = cursorRect();
    return caret.top() >= 0 && caret.bottom() < viewHeight;
}

void TextField::setCaretColor(const QColor &color)
{
    m_caretColor = color;
    viewport()->update();
}

void TextField::setCaretWidth(int width)
{
    m_caretWidth = width;
    viewport()->update();
}

void TextField::paintEvent(QPaintEvent *event)
{
    // Until a waiting text comes, the empty field would show its hint, as if the draft were gone.
    if (m_holderValueWaits) {
        QTimer::singleShot(0, this, &TextField::showWaitingHolderValue);
        return;
    }
    QPlainTextEdit::paintEvent(event);
    if (!m_caretOn || !hasFocus() || textCursor().hasSelection())
        return;
    QPainter painter(viewport());
    const QRect line = cursorRect();
    painter.fillRect(QRect(line.left(), line.top(), m_caretWidth, line.height()), m_caretColor);
}

void TextField::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    restartCaretBlink();
}

void TextField::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    m_caretBlink->stop();
    m_caretOn = false;
    viewport()->update();
}

void TextField::restartCaretBlink()
{
    if (!hasFocus())
        return;
    m_caretOn = true;
    m_caretBlink->start();
    viewport()->update();
}

// Every change of the document, whoever made it, is taken into the mirror and the marks; an edit
// of the user's goes on to the holder.
void TextField::takeDocumentChange(int position, int charsRemoved, int charsAdded)
{
    keepLayoutsOfLongParagraphs(position, position + charsAdded);
    const int documentLength = document()->characterCount() - 1;
    const auto lengthBefore = int(m_mirror.text().size() - m_marks.hiddenLength());
    // Qt reports some changes (a first edit, a whole-document replacement) with ranges that
    // include the document's closing block; then the whole text is taken instead.
    if (position + charsRemoved > lengthBefore ||
        lengthBefore - charsRemoved + charsAdded != documentLength) {
        position = 0;
        charsRemoved = lengthBefore;
        charsAdded = documentLength;
    }
    const qsizetype from = m_marks.textOffset(position);
    const qsizetype to = m_marks.textOffset(position + charsRemoved);
    const QString characters = documentCharacters(position, charsAdded);
    m_marks.replace(position, charsRemoved, charsAdded, marksIn(position, characters));
    const QString added = m_marks.expand(characters, position);
    // Layout and format changes come through here too; they are no edit.
    if (QStringView(m_mirror.text()).mid(from, to - from) == added)
        return;
    m_mirror.replace(from, to - from, added);
    tellShownChange(TextEdit{from, to, from + added.size()});
    if (!m_binding || m_binding->isShowing() || m_appendingSlice)
        return;
    // An edit hands the holder the text as the field holds it, in line feeds, with the edit when
    // the holder's text counts in the field's units.
    const std::optional<TextEdit> edit =
        m_holderBreaksDiffer ? std::nullopt
                             : std::optional(TextEdit{from, to, from + added.size()});
    m_holderBreaksDiffer = false;
    publishEdit(edit);
}

// A change made while the field's signals are held back is told once they flow again; two such
// changes are told as one of the whole text.
void TextField::tellShownChange(const TextEdit &edit)
{
    if (!signalsBlocked()) {
        emit shownTextChanged(edit);
        return;
    }
    const qsizetype lengthBefore = m_quietChange
                                       ? m_quietChange->lengthBefore
                                       : m_mirror.text().size() - edit.newEnd + edit.oldEnd;
    m_quietChange = QuietChange{
        m_quietChange ? TextEdit{0, lengthBefore, m_mirror.text().size()} : edit, lengthBefore};
}

// The document separates blocks with U+2029; the text uses line feeds.
QString TextField::documentCharacters(int position, int length) const
{
    QTextCursor range(document());
    range.setPosition(position);
    range.setPosition(position + length, QTextCursor::KeepAnchor);
    return plainFromDocument(range.selectedText());
}

QString TextField::documentText(int position, int length) const
{
    return m_marks.expand(documentCharacters(position, length), position);
}

// The marks among `characters`, the document's characters from `position` on.
QList<ElisionMarks::Placed> TextField::marksIn(int position, const QString &characters) const
{
    QList<ElisionMarks::Placed> marks;
    if (!characters.contains(QChar::ObjectReplacementCharacter))
        return marks;
    const int end = position + int(characters.size());
    for (QTextBlock block = document()->findBlock(position);
         block.isValid() && block.position() < end; block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const std::optional<int> id = ElisionMarkObject::idOf(fragment.fragment().charFormat());
            const int at = fragment.fragment().position();
            if (id && at >= position && at < end &&
                characters[at - position] == QChar::ObjectReplacementCharacter)
                marks.append({at, *id});
        }
    }
    return marks;
}

// Inserts `text` at `cursor`, its long runs without a place to break shown by their heads.
void TextField::insertShown(QTextCursor &cursor, const QString &text)
{
    qsizetype done = 0;
    for (const LongRuns::Range &hidden : LongRuns::hiddenParts(text)) {
        cursor.insertText(text.mid(done, hidden.start - done));
        const QString part = text.mid(hidden.start, hidden.end - hidden.start);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                          ElisionMarkObject::format(m_marks.keep(part), part.size()));
        done = hidden.end;
    }
    cursor.insertText(text.mid(done));
}

// Qt reports a change before it lays out what changed, so a paragraph that grows long keeps its
// layout from the layout that follows on.
void TextField::keepLayoutsOfLongParagraphs(int from, int to)
{
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.length() > keptLayoutLength)
            block.layout()->setCacheEnabled(true);
    }
}

// Every edit reaches the holder as it is taken, so outside takeDocumentChange the holder's text is
// the field's: only the selection can be new.
void TextField::publishToHolder()
{
    publishEdit(TextEdit{});
}

void TextField::publishEdit(const std::optional<TextEdit> &edit)
{
    // Until a waiting text comes, the field holds nothing newer than the holder.
    if (!m_binding || m_holderValueWaits)
        return;
    const TextHolder *holder = m_binding->holder();
    // A move alone leaves a text with other breaks as it is, its selection counted in its units.
    if (m_holderBreaksDiffer && holder)
        m_binding->publish(
            {holder->text(), fromLineFeedSelection(holder->text(), textSelection()), TextRange{}},
            edit);
    else
        m_binding->publish({heldText(edit), textSelection(), TextRange{}}, edit);
}

// The text as the holder has it from the field after `edit`: what the field has in, and what still
// waits (the holder's own text when nothing changed).
QString TextField::heldText(const std::optional<TextEdit> &edit) const
{
    if (m_waitingText.isEmpty())
        return m_mirror.text();
    if (edit && edit->isEmpty() && m_binding->holder())
        return m_binding->holder()->text();
    QString held;
    held.reserve(m_mirror.text().size() + stillWaiting().size());
    held.append(m_mirror.text()).append(stillWaiting());
    return held;
}

// A text that waited for the field to show comes once the field's first frame is painted.
void TextField::showWaitingHolderValue()
{
    if (!m_holderValueWaits)
        return;
    m_holderValueWaits = false;
    if (m_binding)
        m_binding->showHolderValue();
}

void TextField::showHolderValue(const TextEditingValue &value)
{
    m_holderValueWaits = !isVisible() && value.text.size() > longText;
    if (m_holderValueWaits)
        return;
    // While a long text goes in, the holder echoes what the field handed it: only the selection
    // can be new. Any other text needs the whole of the waiting one in first.
    if (isEchoOfWaitingText(value.text)) {
        showSelection(m_holderBreaksDiffer ? toLineFeedSelection(value.text, value.selection)
                                           : value.selection);
        return;
    }
    takeInWholeText();
    // The document keeps line breaks only as block breaks, so a text with other breaks shows in
    // its line-feed form, and its selection is counted in that form. A keystroke's own echo equals
    // the mirror and is not searched for breaks.
    m_holderBreaksDiffer =
        value.text != m_mirror.text() && LineBreaks::holdsOtherBreaks(value.text);
    const QString shown = m_holderBreaksDiffer ? LineBreaks::toLineFeeds(value.text) : value.text;
    TextSelection wanted =
        m_holderBreaksDiffer ? toLineFeedSelection(value.text, value.selection) : value.selection;
    if (shown != m_mirror.text()) {
        const TextSelection before = textSelection();
        int editStart = 0;
        {
            // Qt carries a caret that stands where text is inserted past that text. The passing
            // move is no move of the user's and is not told: it would drag the preview along.
            const QSignalBlocker quiet(this);
            editStart = applyWithItsScrollBar(shown);
        }
        tellQuietChange();
        // Given without a selection (the draft restored at start-up), the text leaves such a
        // caret before it, not at the end of a restored post.
        if (!wanted.isValid() && before == TextSelection::collapsed(editStart))
            wanted = before;
        if (m_waitingText.isEmpty())
            m_mirror.assign(shown);
    }
    showSelection(wanted);
}

void TextField::showSelection(const TextSelection &wanted)
{
    if (!wanted.isValid())
        return;
    if (std::max(wanted.baseOffset, wanted.extentOffset) > m_mirror.text().size())
        takeInWholeText();
    if (wanted != textSelection())
        setTextCursor(documentCursor(wanted));
}

void TextField::tellQuietChange()
{
    if (m_quietChange)
        emit shownTextChanged(std::exchange(m_quietChange, std::nullopt)->edit);
}

QStringView TextField::stillWaiting() const
{
    return QStringView(m_waitingText).sliced(m_waitingFrom);
}

bool TextField::isEchoOfWaitingText(const QString &text) const
{
    if (m_waitingText.isEmpty())
        return false;
    const QString &in = m_mirror.text();
    const QStringView waiting = stillWaiting();
    return text.size() == in.size() + waiting.size() && QStringView(text).startsWith(in) &&
           QStringView(text).endsWith(waiting);
}

// A long text's first lines; the rest is to follow on idle turns.
QString TextField::headToShowFirst(const QString &text)
{
    const qsizetype cut = text.size() > longText ? text.indexOf(u'\n', firstSliceLength) : -1;
    if (cut < 0)
        return text;
    m_waitingText = text;
    m_waitingFrom = cut + 1;
    m_slicer->start();
    return text.first(cut + 1);
}

void TextField::appendWaitingSlices()
{
    QElapsedTimer spent;
    spent.start();
    while (!m_waitingText.isEmpty() && spent.elapsed() < sliceMilliseconds) {
        const qsizetype cut = m_waitingText.indexOf(u'\n', m_waitingFrom + sliceLength);
        appendWaitingUpTo(cut < 0 ? m_waitingText.size() : cut + 1);
    }
    if (!m_waitingText.isEmpty())
        m_slicer->start();
}

void TextField::takeInWholeText()
{
    if (!m_waitingText.isEmpty())
        appendWaitingUpTo(m_waitingText.size());
}

// The waiting text up to `end` goes in at the document's end. A caret there stands before what
// came after it in the text, and stays where it is.
void TextField::appendWaitingUpTo(qsizetype end)
{
    QTextCursor caret = textCursor();
    const int documentEnd = document()->characterCount() - 1;
    const bool caretAtEnd = caret.position() == documentEnd || caret.anchor() == documentEnd;
    const int anchor = caret.anchor();
    const int position = caret.position();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    {
        const QSignalBlocker quiet(this);
        m_appendingSlice = true;
        insertShown(cursor, m_waitingText.sliced(m_waitingFrom, end - m_waitingFrom));
        m_appendingSlice = false;
        if (caretAtEnd) {
            caret.setPosition(anchor);
            caret.setPosition(position, QTextCursor::KeepAnchor);
            setTextCursor(caret);
        }
    }
    m_waitingFrom = end;
    if (m_waitingFrom == m_waitingText.size()) {
        m_waitingText.clear();
        m_waitingFrom = 0;
        m_slicer->stop();
        document()->setUndoRedoEnabled(true);
    }
    tellQuietChange();
}

// Qt lays every paragraph out again when the scroll bar appears and narrows the field, making a
// layout for each: for a long text put into a field without the bar, it comes first.
int TextField::applyWithItsScrollBar(const QString &target)
{
    const bool barComesWithIt = target.size() > longText &&
                                verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                                !verticalScrollBar()->isVisible();
    if (barComesWithIt)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int editStart = applyAsStartingTextWhenFirst(target);
    if (barComesWithIt)
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return editStart;
}

// The first text of an empty field with nothing to undo or redo, the draft restored at start-up
// or the first post opened, is where the field's history begins: undoing it would empty the field,
// and the empty text would be stored over the draft.
int TextField::applyAsStartingTextWhenFirst(const QString &target)
{
    QTextDocument *text = document();
    const bool starting =
        m_mirror.text().isEmpty() && !text->isUndoAvailable() && !text->isRedoAvailable();
    if (!starting)
        return applySmallestEdit(target);
    text->setUndoRedoEnabled(false);
    const int editStart = applySmallestEdit(headToShowFirst(target));
    if (m_waitingText.isEmpty())
        text->setUndoRedoEnabled(true);
    return editStart;
}

// A selection's ends inside a hidden part take in its mark; a caret there stands after it.
QTextCursor TextField::documentCursor(const TextSelection &selection) const
{
    const int length = document()->characterCount() - 1;
    const bool collapsed = selection.isCollapsed();
    const auto place = [&](int offset, int otherEnd) {
        return qMin(m_marks.position(offset, collapsed || offset > otherEnd), length);
    };
    QTextCursor cursor = textCursor();
    cursor.setPosition(place(selection.baseOffset, selection.extentOffset));
    cursor.setPosition(place(selection.extentOffset, selection.baseOffset),
                       QTextCursor::KeepAnchor);
    return cursor;
}

// Returns where the edit starts in the text. A change that reaches into a hidden part shows its
// lines anew, so that their runs are hidden as a whole again.
int TextField::applySmallestEdit(const QString &target)
{
    const QString &current = m_mirror.text();
    const TextEdit edit = findEdit(current, target);
    qsizetype from = edit.begin;
    qsizetype suffix = current.size() - edit.oldEnd;
    if (m_marks.reachesHidden(from, current.size() - suffix)) {
        from = from == 0 ? 0 : current.lastIndexOf(u'\n', from - 1) + 1;
        const qsizetype lineEnd = current.indexOf(u'\n', current.size() - suffix);
        suffix = lineEnd < 0 ? 0 : current.size() - lineEnd;
    }
    const QString replacement = target.mid(from, target.size() - suffix - from);

    QTextCursor cursor(document());
    cursor.setPosition(m_marks.position(from, false));
    cursor.setPosition(m_marks.position(current.size() - suffix, true), QTextCursor::KeepAnchor);
    // Undoing the edit puts the caret where the edit block began: at the change, not at the
    // start of the text.
    cursor.beginEditBlock();
    insertShown(cursor, replacement);
    cursor.endEditBlock();
    return int(from);
}
