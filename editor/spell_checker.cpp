#include "editor/spell_checker.h"

#include "base/report_unhandled.h"
#include "editor/speller.h"
#include "ui/text_field.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

using SpellScanner::LineState;
using SpellScanner::WordRange;

namespace {

constexpr int maxSuggestions = 5;
// One idle turn checks for about this long, so a key pressed meanwhile waits no longer.
constexpr qint64 turnBudgetNanoseconds = 4'000'000;
// A key carries a changed state this long at most through the blocks below it; the rest is
// carried on idle turns.
constexpr qint64 keyCarryBudgetNanoseconds = 1'000'000;
// Past this many marks, blocks off screen are no longer checked ahead.
constexpr qsizetype maxMarks = 100'000;
// Past this length, an edit inside a block of plain prose checks only the words around it.
constexpr int longBlockLength = 4096;
// Words that close to the edit are checked again; the line's start (fences, front matter, list
// markers) is left to a whole check.
constexpr int recheckMargin = 128;
constexpr int lineStartLength = 8;
// A bound on the blocks taken for visible when their heights are not known yet.
constexpr qsizetype maxVisibleBlocks = 500;

// The marks of a block that one edit inside it (at `at`, `removed` units replaced by `added`)
// leaves standing until the block is checked again: those before it, and those after it moved.
QList<WordRange> marksAround(const QList<WordRange> &marks, int at, int removed, int added)
{
    QList<WordRange> kept;
    for (const WordRange &mark : marks) {
        if (mark.start + mark.length < at)
            kept.append(mark);
        else if (mark.start > at + removed)
            kept.append({mark.start - removed + added, mark.length});
    }
    return kept;
}

} // namespace

SpellChecker::SpellChecker(TextField *field)
    : QObject(field), m_field(field), m_turn(new QTimer(this))
{
    m_turn->setSingleShot(true);
    m_turn->setInterval(0);
    connect(m_turn, &QTimer::timeout, this, &SpellChecker::runCheckTurn);
    connect(field->document(), &QTextDocument::contentsChange, this,
            &SpellChecker::takeDocumentChange);
    // What comes into view is checked first.
    connect(field->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &SpellChecker::scheduleCheck);
    connect(field, &TextField::contextMenuAboutToShow, this, &SpellChecker::offerCorrections);
}

SpellChecker::~SpellChecker() = default;

void SpellChecker::setSpeller(std::shared_ptr<Speller> speller)
{
    m_speller = std::move(speller);
    m_blocks.clear();
    m_markCount = 0;
    m_uncheckedFrom = 0;
    m_allKnown = false;
    m_uncheckedCount = 0;
    m_carryFrom = -1;
    m_carryUntil = -1;
    emit marksChanged(0, m_field->document()->characterCount());
    scheduleCheck();
}

QList<WordRange> SpellChecker::misspeltIn(const QTextBlock &block) const
{
    return m_blocks.value(block.fragmentIndex()).misspelt;
}

std::optional<SpellChecker::Misspelt> SpellChecker::misspeltAt(int position) const
{
    const QTextBlock block = m_field->document()->findBlock(position);
    const int inBlock = position - block.position();
    for (const WordRange &mark : misspeltIn(block)) {
        if (inBlock >= mark.start && inBlock <= mark.start + mark.length)
            return Misspelt{block.position() + mark.start, mark.length,
                            block.text().mid(mark.start, mark.length)};
    }
    return std::nullopt;
}

bool SpellChecker::isUpToDate() const
{
    return !m_speller || (m_allKnown && m_uncheckedCount == 0 && m_carryFrom < 0);
}

bool SpellChecker::hasChecked(const QTextBlock &block) const
{
    return m_blocks.value(block.fragmentIndex()).checked;
}

// From the first block shown down, as far as the viewport reaches: the blocks' own heights tell
// where the next one starts.
QList<QTextBlock> SpellChecker::visibleBlocks() const
{
    QList<QTextBlock> shown;
    QTextBlock block = m_field->cursorForPosition(QPoint(0, 0)).block();
    if (!block.isValid())
        return shown;
    qreal top = m_field->cursorRect(QTextCursor(block)).top();
    const int height = m_field->viewport()->height();
    for (; block.isValid() && top < height && shown.size() < maxVisibleBlocks;
         block = block.next()) {
        shown.append(block);
        if (block.isVisible() && block.layout())
            top += block.layout()->boundingRect().height();
    }
    return shown;
}

void SpellChecker::offerCorrections(QMenu *menu, const QPoint &position)
{
    if (!m_speller)
        return;
    const std::optional<Misspelt> word =
        misspeltAt(m_field->cursorForPosition(position).position());
    if (!word)
        return;
    QAction *before = menu->actions().value(0);
    QList<QAction *> offered;
    for (const QString &correction : m_speller->suggestions(word->word, maxSuggestions)) {
        auto *action = new QAction(correction, menu);
        connect(action, &QAction::triggered, this,
                [this, word = *word, correction] { replace(word, correction); });
        offered.append(action);
    }
    auto *add = new QAction(QStringLiteral("添加到词典"), menu);
    add->setObjectName(QStringLiteral("spell_add"));
    connect(add, &QAction::triggered, this, [this, text = word->word] { addToDictionary(text); });
    auto *ignoreWord = new QAction(QStringLiteral("忽略"), menu);
    ignoreWord->setObjectName(QStringLiteral("spell_ignore"));
    connect(ignoreWord, &QAction::triggered, this, [this, text = word->word] { ignore(text); });
    offered << add << ignoreWord;
    menu->insertActions(before, offered);
    menu->insertSeparator(before);
}

void SpellChecker::replace(const Misspelt &word, const QString &correction)
{
    QTextCursor cursor(m_field->document());
    cursor.setPosition(word.position);
    cursor.setPosition(word.position + word.length, QTextCursor::KeepAnchor);
    // The menu may outlive a change of the text: a word no longer there is left alone.
    if (cursor.selectedText() != word.word)
        return;
    cursor.beginEditBlock();
    cursor.insertText(correction);
    cursor.endEditBlock();
    m_field->setTextCursor(cursor);
}

void SpellChecker::addToDictionary(const QString &word)
{
    if (!m_speller)
        return;
    QString failure;
    if (!m_speller->addToWordList(word, failure)) {
        turnOffAfter(failure);
        return;
    }
    uncheckAll();
}

void SpellChecker::ignore(const QString &word)
{
    if (!m_speller)
        return;
    m_speller->ignore(word);
    uncheckAll();
}

// Only the blocks the edit touched are checked again, and the blocks after them only when the
// edit opened or closed a code block or the front matter.
void SpellChecker::takeDocumentChange(int position, int charsRemoved, int charsAdded)
{
    if (!m_speller)
        return;
    shiftPendingCarry(position, charsRemoved, charsAdded);
    const QTextDocument *document = m_field->document();
    QTextBlock block = document->findBlock(position);
    const QTextBlock last = document->findBlock(position + charsAdded);
    if (block == last && (keepsItsText(block, charsRemoved, charsAdded) ||
                          recheckAroundEdit(block, position, charsRemoved, charsAdded)))
        return;
    LineState state = startStateOf(block);
    const bool withinOneBlock = block == last;
    const auto kept = m_blocks.constFind(block.fragmentIndex());
    const QList<WordRange> provisional =
        withinOneBlock && kept != m_blocks.cend()
            ? marksAround(kept->misspelt, position - block.position(), charsRemoved, charsAdded)
            : QList<WordRange>();
    for (; block.isValid() && block.position() <= last.position(); block = block.next()) {
        forgetBlock(block, state);
        state = m_blocks[block.fragmentIndex()].end;
    }
    if (withinOneBlock) {
        m_blocks[last.fragmentIndex()].misspelt = provisional;
        m_markCount += provisional.size();
    }
    carryStateFrom(block);
    carryPendingStates(keyCarryBudgetNanoseconds);
    m_uncheckedFrom = qMin(m_uncheckedFrom, document->findBlock(position).position());
    dropStaleEntries();
    tellOfMovedMarks();
    scheduleCheck();
}

// In a long block of plain prose, the words outside the edit keep their verdicts: only the words
// around it are checked again, at once, so a key in a paragraph of a megabyte costs what it
// changed. A block with spans of its own (code, links, tags) is checked again whole.
bool SpellChecker::recheckAroundEdit(const QTextBlock &block, int position, int removed, int added)
{
    const auto known = m_blocks.find(block.fragmentIndex());
    const int at = position - block.position();
    if (block.length() < longBlockLength || known == m_blocks.end() || !known->checked ||
        !known->plain || at < lineStartLength)
        return false;
    const QString inserted = documentText(position, added);
    if (!SpellScanner::isPlainProse(inserted) || inserted.contains(QChar::ParagraphSeparator))
        return false;
    const int from = qMax(0, at - recheckMargin);
    const QString around = documentText(block.position() + from, at + added + recheckMargin - from);
    // Whole tokens: from the white space before the edit to the one after it.
    const qsizetype before = around.lastIndexOf(u' ', qMax(0, at - from - 1));
    const qsizetype after = around.indexOf(u' ', at + added - from);
    const int start = before < 0 ? 0 : int(before);
    const int end = after < 0 ? int(around.size()) : int(after);
    QList<WordRange> marks;
    for (const WordRange &mark : marksAround(known->misspelt, at, removed, added)) {
        if (mark.start + mark.length <= from + start || mark.start >= from + end)
            marks.append(mark);
    }
    const QStringView window = QStringView(around).mid(start, end - start);
    for (const WordRange &word : SpellScanner::wordsOfPlainProse(window)) {
        const std::optional<bool> correct =
            m_speller->isCorrect(window.mid(word.start, word.length).toString());
        if (!correct)
            return false;
        if (!*correct)
            marks.append({from + start + word.start, word.length});
    }
    std::sort(marks.begin(), marks.end(),
              [](const WordRange &a, const WordRange &b) { return a.start < b.start; });
    m_markCount += marks.size() - known->misspelt.size();
    if (marks != known->misspelt)
        noteMovedMarks(block);
    known->misspelt = std::move(marks);
    known->textHash = 0;
    tellOfMovedMarks();
    return true;
}

QString SpellChecker::documentText(int position, int length) const
{
    QTextCursor range(m_field->document());
    range.setPosition(position);
    range.setPosition(qMin(position + length, m_field->document()->characterCount() - 1),
                      QTextCursor::KeepAnchor);
    return range.selectedText();
}

// Styling the text changes its formats and tells of it as a change of the same length.
bool SpellChecker::keepsItsText(const QTextBlock &block, int charsRemoved, int charsAdded) const
{
    if (charsRemoved != charsAdded)
        return false;
    const auto known = m_blocks.constFind(block.fragmentIndex());
    return known != m_blocks.cend() && known->textHash == qHash(block.text());
}

void SpellChecker::forgetBlock(const QTextBlock &block, LineState start)
{
    const auto known = m_blocks.find(block.fragmentIndex());
    if (known == m_blocks.end() || known->checked)
        ++m_uncheckedCount;
    BlockMarks &marks = known == m_blocks.end() ? m_blocks[block.fragmentIndex()] : *known;
    m_markCount -= marks.misspelt.size();
    if (!marks.misspelt.isEmpty())
        noteMovedMarks(block);
    const QString text = block.text();
    marks = {start, SpellScanner::stateAfter(text, start), false, {}, qHash(text)};
}

// A block whose start no longer follows from the block before it is checked anew, and so on down
// until the states agree again: that may be every block of a long text, so it is carried a slice at
// a time.
void SpellChecker::carryStateFrom(const QTextBlock &block)
{
    if (!block.isValid() || !block.previous().isValid())
        return;
    const auto known = m_blocks.constFind(block.fragmentIndex());
    if (known == m_blocks.cend() ||
        known->start == m_blocks.value(block.previous().fragmentIndex()).end)
        return;
    const int at = block.position();
    m_carryFrom = m_carryFrom < 0 ? at : qMin(m_carryFrom, at);
    m_carryUntil = qMax(m_carryUntil, at);
}

// Carries the pending states down for about `budgetNanoseconds`; true once nothing is pending.
bool SpellChecker::carryPendingStates(qint64 budgetNanoseconds)
{
    if (m_carryFrom < 0)
        return true;
    QElapsedTimer clock;
    clock.start();
    const QTextDocument *document = m_field->document();
    const QTextBlock until = document->findBlock(m_carryUntil);
    QTextBlock block = document->findBlock(m_carryFrom);
    LineState state = startStateOf(block);
    bool pastUntil = false;
    for (; block.isValid(); block = block.next()) {
        pastUntil = pastUntil || block == until;
        // Blocks below the last known one are read in order when they are needed.
        const auto known = m_blocks.constFind(block.fragmentIndex());
        if (known == m_blocks.cend() || (pastUntil && known->start == state))
            break;
        if (known->start != state)
            forgetBlock(block, state);
        state = m_blocks[block.fragmentIndex()].end;
        if (clock.nsecsElapsed() > budgetNanoseconds && block.next().isValid()) {
            m_carryFrom = block.next().position();
            m_carryUntil = qMax(m_carryUntil, m_carryFrom);
            return false;
        }
    }
    m_carryFrom = -1;
    m_carryUntil = -1;
    return true;
}

// Keeps the pending carry's bounds on the same blocks while an edit moves the text below it.
void SpellChecker::shiftPendingCarry(int position, int charsRemoved, int charsAdded)
{
    for (int *bound : {&m_carryFrom, &m_carryUntil}) {
        if (*bound <= position)
            continue;
        *bound = *bound >= position + charsRemoved ? *bound + charsAdded - charsRemoved : position;
    }
}

// Blocks are known from the top of the text down; the ones between the last known block and
// `block` are read for their states only.
LineState SpellChecker::startStateOf(const QTextBlock &block)
{
    QList<QTextBlock> unknown;
    QTextBlock previous = block.previous();
    while (previous.isValid() && !m_blocks.contains(previous.fragmentIndex())) {
        unknown.append(previous);
        previous = previous.previous();
    }
    LineState state = previous.isValid() ? m_blocks[previous.fragmentIndex()].end : LineState{};
    for (auto it = unknown.crbegin(); it != unknown.crend(); ++it) {
        forgetBlock(*it, state);
        state = m_blocks[it->fragmentIndex()].end;
    }
    return state;
}

void SpellChecker::scheduleCheck()
{
    if (m_speller)
        m_turn->start();
}

void SpellChecker::runCheckTurn()
{
    if (!m_speller)
        return;
    const bool carried = carryPendingStates(turnBudgetNanoseconds);
    checkVisibleBlocks();
    if (!carried) {
        m_turn->start();
    } else if (m_speller && m_markCount < maxMarks && !isUpToDate()) {
        checkFollowingBlocks(turnBudgetNanoseconds);
        if (!isUpToDate())
            m_turn->start();
    }
    tellOfMovedMarks();
}

void SpellChecker::tellOfMovedMarks()
{
    if (m_movedFrom > m_movedTo)
        return;
    const int from = std::exchange(m_movedFrom, std::numeric_limits<int>::max());
    const int to = std::exchange(m_movedTo, -1);
    emit marksChanged(from, to);
}

void SpellChecker::noteMovedMarks(const QTextBlock &block)
{
    m_movedFrom = qMin(m_movedFrom, block.position());
    m_movedTo = qMax(m_movedTo, block.position() + block.length());
}

void SpellChecker::checkVisibleBlocks()
{
    for (const QTextBlock &block : visibleBlocks()) {
        // Checked from a state that is still to change, a block would only be checked again.
        if (m_carryFrom >= 0 && block.position() >= m_carryFrom)
            return;
        if (!m_blocks.contains(block.fragmentIndex()))
            forgetBlock(block, startStateOf(block));
        if (!m_blocks[block.fragmentIndex()].checked && !checkBlock(block))
            return;
    }
}

void SpellChecker::checkFollowingBlocks(qint64 budgetNanoseconds)
{
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = m_field->document()->findBlock(m_uncheckedFrom);
    while (block.isValid() && clock.nsecsElapsed() < budgetNanoseconds) {
        if (!m_blocks.contains(block.fragmentIndex()))
            forgetBlock(block, startStateOf(block));
        if (!m_blocks[block.fragmentIndex()].checked && !checkBlock(block))
            return;
        block = block.next();
        m_uncheckedFrom =
            block.isValid() ? block.position() : m_field->document()->characterCount();
    }
    // Every block to the end has been checked; entries of blocks an edit removed no longer count.
    if (!block.isValid()) {
        m_allKnown = true;
        m_uncheckedCount = 0;
    }
}

bool SpellChecker::checkBlock(const QTextBlock &block)
{
    BlockMarks &marks = m_blocks[block.fragmentIndex()];
    const QString text = block.text();
    QList<WordRange> misspelt;
    for (const WordRange &range : SpellScanner::words(text, marks.start)) {
        const std::optional<bool> correct =
            m_speller->isCorrect(text.mid(range.start, range.length));
        if (!correct) {
            turnOffAfter(QStringLiteral("spelling: the %1 dictionary stopped answering")
                             .arg(m_speller->language()));
            return false;
        }
        if (!*correct)
            misspelt.append(range);
    }
    m_markCount += misspelt.size() - marks.misspelt.size();
    if (misspelt != marks.misspelt)
        noteMovedMarks(block);
    marks.misspelt = std::move(misspelt);
    marks.plain = SpellScanner::isPlainProse(text);
    if (!marks.checked)
        --m_uncheckedCount;
    marks.checked = true;
    return true;
}

// A word added or ignored changes the verdict wherever it stands.
void SpellChecker::uncheckAll()
{
    for (BlockMarks &marks : m_blocks)
        marks.checked = false;
    m_uncheckedCount = m_blocks.size();
    m_uncheckedFrom = 0;
    runCheckTurn();
}

// Blocks that an edit removed leave their entries behind; they are swept out once they are many.
void SpellChecker::dropStaleEntries()
{
    const QTextDocument *document = m_field->document();
    if (m_blocks.size() <= 2 * document->blockCount() + 64)
        return;
    QHash<int, BlockMarks> live;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const auto known = m_blocks.constFind(block.fragmentIndex());
        if (known != m_blocks.cend())
            live.insert(block.fragmentIndex(), *known);
    }
    m_blocks = std::move(live);
    m_markCount = 0;
    m_uncheckedCount = 0;
    for (const BlockMarks &marks : std::as_const(m_blocks)) {
        m_markCount += marks.misspelt.size();
        m_uncheckedCount += marks.checked ? 0 : 1;
    }
}

void SpellChecker::turnOffAfter(const QString &failure)
{
    reportUnhandled(failure);
    setSpeller(nullptr);
}
