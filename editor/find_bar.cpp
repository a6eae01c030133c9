/*
 * Finds and replaces text in a field from a bar with a find row and a replace row. A search hands
 * the text to a background task, and the answer to the latest one goes to takeMatches, which
 * stores the match offsets, works out the current match from the field's selection and renews the
 * marks. Stepping and replacing start from the field's selection, not from the stored index, and
 * write through the holder; its change signal starts a new search when the text is another one.
 * Offsets count in the shown text and become document positions only for highlighting.
 */
#include "editor/find_bar.h"

#include "base/background_task.h"
#include "editor/text_finder.h"
#include "ui/icons.h"
#include "ui/look_watcher.h"
#include "ui/text_field.h"
#include "ui/text_holder.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The top byte is alpha: 0x66 of 255 tints a match at 40 %, while the current match is opaque.
constexpr QRgb matchRgb = 0x66FFD54F;
constexpr QRgb currentMatchRgb = 0xFFFFB300;

QToolButton *iconButton(Icons::Glyph glyph, const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Icons::icon(glyph));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    // A click leaves the keyboard where it was, so typing in the bar's fields goes on.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(toolTip);
    return button;
}

QLineEdit *barField(const QString &placeholder, const QString &objectName, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(true);
    return field;
}

} // namespace

void FindBar::takeLookColours()
{
    QPalette palette = this->palette();
    // Starts from the widget's own palette, so only the Window role changes. lighter(140)
    // multiplies the canvas's brightness by 1.4, darker(103) divides it by 1.03.
    const QColor canvas = QColor::fromRgba(Theme::colours().canvas);
    palette.setColor(QPalette::Window,
                     Theme::look() == Theme::Look::dark ? canvas.lighter(140) : canvas.darker(103));
    setPalette(palette);
}

FindBar::FindBar(TextField *field, TextHolder *holder, QWidget *parent)
    : QWidget(parent), m_field(field), m_holder(holder)
{
    setObjectName(QStringLiteral("find_bar"));
    // A child widget does not fill itself with its Window colour unless told to; without this the
    // colour set next would not show.
    setAutoFillBackground(true);
    takeLookColours();
    connect(&LookWatcher::instance(), &LookWatcher::lookApplied, this, &FindBar::takeLookColours);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    layout->addWidget(buildFindRow());
    layout->addWidget(buildReplaceRow());
    hide();

    // The text changes under an open bar: its matches follow. A moved selection alone (as when a
    // match is selected) leaves them as they are.
    connect(m_holder, &TextHolder::changed, this, [this] {
        // Compares buffers, not characters, which costs nothing on a long text. m_searchedText
        // holds a share of the searched buffer, so that buffer cannot be freed and its address
        // reused meanwhile. Equal text in another buffer costs just one more search.
        if (isVisible() && m_field->shownText().constData() != m_searchedText.constData())
            search();
    });
    // Marks exist only for the lines in view, so scrolling has to build them anew.
    connect(m_field->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &FindBar::highlightVisibleMatches);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape closes the bar only while the focus is inside it.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &FindBar::close);
    for (const QKeySequence &key :
         {QKeySequence(Qt::Key_F3), QKeySequence(Qt::SHIFT | Qt::Key_F3)}) {
        // Owned by the parent where there is one, so F3 also works while the focus is elsewhere
        // inside the parent. The handler therefore checks that the bar is showing.
        auto *shortcut = new QShortcut(key, parent ? parent : this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        const bool forward = !(key[0].keyboardModifiers() & Qt::ShiftModifier);
        connect(shortcut, &QShortcut::activated, this, [this, forward] {
            if (isVisible())
                forward ? findNext() : findPrevious();
        });
    }
}

QWidget *FindBar::buildFindRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_find = barField(QStringLiteral("查找"), QStringLiteral("find_field"), row);
    // The filter sees Enter before the line edit does.
    m_find->installEventFilter(this);
    connect(m_find, &QLineEdit::textChanged, this, &FindBar::search);
    m_count = new QLabel(row);
    m_count->setObjectName(QStringLiteral("find_count"));
    m_count->setMinimumWidth(56);
    m_count->setAlignment(Qt::AlignCenter);
    QToolButton *previous =
        iconButton(Icons::Glyph::keyboardArrowUp, QStringLiteral("上一个 (Shift+Enter)"), row);
    previous->setObjectName(QStringLiteral("find_previous"));
    connect(previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    QToolButton *next =
        iconButton(Icons::Glyph::keyboardArrowDown, QStringLiteral("下一个 (Enter)"), row);
    next->setObjectName(QStringLiteral("find_next"));
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    m_caseSensitive = new QToolButton(row);
    m_caseSensitive->setObjectName(QStringLiteral("find_case"));
    m_caseSensitive->setText(QStringLiteral("区分大小写"));
    m_caseSensitive->setCheckable(true);
    m_caseSensitive->setAutoRaise(true);
    m_caseSensitive->setFocusPolicy(Qt::NoFocus);
    connect(m_caseSensitive, &QToolButton::toggled, this, &FindBar::search);
    QToolButton *closeButton = iconButton(Icons::Glyph::close, QStringLiteral("关闭 (Esc)"), row);
    closeButton->setObjectName(QStringLiteral("find_close"));
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);
    layout->addWidget(m_find, 1);
    layout->addWidget(m_count);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(m_caseSensitive);
    layout->addWidget(closeButton);
    showCount();
    return row;
}

QWidget *FindBar::buildReplaceRow()
{
    m_replaceRow = new QWidget(this);
    auto *layout = new QHBoxLayout(m_replaceRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_replace = barField(QStringLiteral("替换为"), QStringLiteral("replace_field"), m_replaceRow);
    m_replace->installEventFilter(this);
    auto *replaceOne = new QPushButton(QStringLiteral("替换"), m_replaceRow);
    replaceOne->setObjectName(QStringLiteral("replace_button"));
    replaceOne->setFocusPolicy(Qt::NoFocus);
    connect(replaceOne, &QPushButton::clicked, this, &FindBar::replaceCurrent);
    auto *replaceEvery = new QPushButton(QStringLiteral("全部替换"), m_replaceRow);
    replaceEvery->setObjectName(QStringLiteral("replace_all_button"));
    replaceEvery->setFocusPolicy(Qt::NoFocus);
    connect(replaceEvery, &QPushButton::clicked, this, &FindBar::replaceAll);
    layout->addWidget(m_replace, 1);
    layout->addWidget(replaceOne);
    layout->addWidget(replaceEvery);
    return m_replaceRow;
}

void FindBar::open(bool replacing)
{
    // A selection within one line is what the user is after.
    const TextSelection selection = m_field->textSelection();
    const QString selected =
        m_field->shownText().mid(selection.start(), selection.end() - selection.start());
    // With no selection, or one over several lines, the needle from last time stays.
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')))
        m_find->setText(selected);
    m_replaceRow->setVisible(replacing);
    show();
    m_find->setFocus();
    m_find->selectAll();
    // setText starts a search only if the needle changed. This one covers reopening with the same
    // needle, when the text may be another; where both run, the first answer is dropped.
    search();
}

void FindBar::close()
{
    hide();
    // Makes an answer still on its way void; otherwise it would fill the matches of a closed bar.
    ++m_latestSearch;
    m_matches.clear();
    m_current = -1;
    m_searchedText.clear();
    m_field->setExtraSelections({});
    m_field->setFocus();
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_find || watched == m_replace)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Tested before Shift, so Shift+Enter in the replace field replaces too.
            if (watched == m_replace)
                replaceCurrent();
            else if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            // The key ends here, so neither the line edit nor a parent widget acts on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

Qt::CaseSensitivity FindBar::sensitivity() const
{
    return m_caseSensitive->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

// The text is handed to a worker as it stands (a shared copy, nothing is copied); a later search
// makes the answer of an earlier one void.
void FindBar::search()
{
    m_field->takeInWholeText();
    const int request = ++m_latestSearch;
    const QString needle = m_find->text();
    m_searchedText = m_field->shownText();
    BackgroundTask::runOrReport<QList<qsizetype>>(
        this,
        [text = m_searchedText, needle, sensitivity = sensitivity()] {
            // Runs on the worker, so it uses just its captured values and no widget.
            return TextFinder::findAll(text, needle, sensitivity);
        },
        [this, request, length = needle.size()](const QList<qsizetype> &matches) {
            if (request != m_latestSearch)
                return;
            // Length and matches change together: while a newer search runs, the old matches still
            // go with the length they were found with, even if the needle has changed.
            m_matchLength = length;
            takeMatches(matches);
        });
}

void FindBar::takeMatches(const QList<qsizetype> &matches)
{
    // Stored first, since selectionIsMatch looks in m_matches. With matches at 4, 10 and 20 of
    // length 3 and the selection 10 to 13, m_current becomes 1 and the label reads "2 / 3".
    m_matches = matches;
    m_current = selectionIsMatch() ? m_matches.indexOf(m_field->textSelection().start()) : -1;
    showCount();
    highlightVisibleMatches();
    emit searched();
}

bool FindBar::selectionIsMatch() const
{
    const TextSelection selection = m_field->textSelection();
    // The length must agree too: a longer selection that merely begins at a match does not count.
    // The binary search needs m_matches in ascending order.
    return !selection.isCollapsed() && selection.end() - selection.start() == m_matchLength &&
           std::binary_search(m_matches.cbegin(), m_matches.cend(), selection.start());
}

void FindBar::findNext()
{
    // With a match selected, the search begins one past its start, not at its end: for 10 to 13
    // that is 13 - 2 = 11, so a match overlapping the selected one is not passed over. Otherwise
    // it begins at the selection's end.
    selectMatch(TextFinder::nextFrom(m_matches, m_field->textSelection().end() -
                                                    (selectionIsMatch() ? m_matchLength - 1 : 0)));
}

void FindBar::findPrevious()
{
    selectMatch(TextFinder::previousFrom(m_matches, m_field->textSelection().start()));
}

// The match becomes the field's selection (through the holder, like any selection) and is
// scrolled into view; the keyboard stays in the bar.
void FindBar::selectMatch(qsizetype index)
{
    // A negative index stands for no match; selection and count then stay as they are.
    if (index < 0 || !m_holder)
        return;
    m_current = index;
    const int start = int(m_matches.at(index));
    m_holder->setSelection({start, start + int(m_matchLength)});
    m_field->centerCursor();
    showCount();
    // Needed even after centring: if the scroll bar did not move, no valueChanged comes and the
    // previous match would keep the current colour.
    highlightVisibleMatches();
}

void FindBar::replaceCurrent()
{
    if (!m_holder)
        return;
    m_field->takeInWholeText();
    // Without a match selected, the press only moves to the next one, so the user sees what the
    // following press will replace.
    if (!selectionIsMatch()) {
        findNext();
        return;
    }
    const int start = m_field->textSelection().start();
    QString text = m_field->shownText();
    const QString replacement = m_replace->text();
    text.replace(start, m_matchLength, replacement);
    // Searching on from behind the replacement keeps a replacement that contains the needle from
    // being hit again. In "cat cat" with "dogs" for "cat", `after` is 4 and the next match is
    // selected at 5 to 8.
    const int after = start + int(replacement.size());
    // The next match is selected in the same change, ready for the next press.
    const qsizetype next = text.indexOf(m_find->text(), after, sensitivity());
    // The search does not wrap: after the last match the caret rests behind the replacement.
    const TextSelection selection =
        next < 0 ? TextSelection::collapsed(after)
                 : TextSelection{int(next), int(next + m_find->text().size())};
    // The text differs now, so the holder's change signal leads to a new search, whose answer
    // recognises the selected match as the current one.
    m_holder->setValue({text, selection, TextRange{}});
}

// Found again here, not taken from the last search: the text may have changed since it answered.
void FindBar::replaceAll()
{
    if (!m_holder)
        return;
    m_field->takeInWholeText();
    const QString &text = m_field->shownText();
    const QString needle = m_find->text();
    const QList<qsizetype> matches = TextFinder::findAll(text, needle, sensitivity());
    // Also guards matches.last() below, which needs a match.
    if (matches.isEmpty())
        return;
    const QString replacement = m_replace->text();
    // Puts the caret behind the last replacement, whose place shifts by the length difference of
    // each earlier one. In "a-a-a" with "bb" for "a", the last match is at 4: 4 + 2 + 2 * 1 = 8,
    // the end of "bb-bb-bb". A shorter replacement makes the shift negative.
    const int cursor = int(matches.last() + replacement.size() +
                           (matches.size() - 1) * (replacement.size() - needle.size()));
    m_holder->setValue({TextFinder::replaceAll(text, matches, needle.size(), replacement),
                        TextSelection::collapsed(cursor), TextRange{}});
}

void FindBar::showCount()
{
    m_count->setText(countText());
}

QString FindBar::countText() const
{
    // m_current counts from 0 and is -1 when no match is selected, which shows as 0.
    return QStringLiteral("%1 / %2").arg(m_current + 1).arg(m_matches.size());
}

// Only what the field shows is marked: a text with a match on every line stays cheap to scroll.
void FindBar::highlightVisibleMatches()
{
    if (!isVisible() || m_matches.isEmpty()) {
        m_field->setExtraSelections({});
        return;
    }
    // Taken from the start of the whole block, which may lie above the view when a long line
    // wraps.
    const qsizetype first =
        m_field->textOffset(m_field->cursorForPosition(QPoint(0, 0)).block().position());
    const QTextCursor last = m_field->cursorForPosition(
        QPoint(m_field->viewport()->width(), m_field->viewport()->height()));
    const qsizetype end = m_field->textOffset(last.block().position() + last.block().length());
    QList<QTextEdit::ExtraSelection> selections;
    // Starts one match length early, to include a match that begins before the first line and
    // reaches into it: with `first` 100 and length 3, one at 98 still covers 100.
    for (auto it = std::lower_bound(m_matches.cbegin(), m_matches.cend(), first - m_matchLength);
         it != m_matches.cend() && *it < end; ++it) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(m_field->document());
        selection.cursor.setPosition(m_field->documentPosition(*it));
        selection.cursor.setPosition(m_field->documentPosition(*it + m_matchLength, true),
                                     QTextCursor::KeepAnchor);
        const bool current = m_current >= 0 && *it == m_matches.at(m_current);
        selection.format.setBackground(QColor::fromRgba(current ? currentMatchRgb : matchRgb));
        selections.append(selection);
    }
    // Replaces the earlier marks as a whole. Extra selections belong to the view, so neither the
    // text nor its undo history changes.
    m_field->setExtraSelections(selections);
}
