#pragma once

#include "editor/spell_scanner.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTextBlock>

#include <limits>
#include <memory>
#include <optional>

class QMenu;
class QTimer;
class Speller;
class TextField;

// Checks the spelling of what a text field shows and keeps the misspelt words of each block. What
// is on screen is checked first, the rest on idle turns, a slice at a time, on the UI thread (the
// speller is used on one thread only). An edit drops the results of the blocks it touches, and only
// those are checked again. The marks are drawn over the field by SpellUnderlines; the field's
// context menu offers corrections for a marked word.
class SpellChecker : public QObject
{
    Q_OBJECT

public:
    // A misspelt word, in document positions.
    struct Misspelt {
        int position = 0;
        int length = 0;
        QString word;
    };

    explicit SpellChecker(TextField *field);
    ~SpellChecker() override;

    // Checks with `speller` from now on; nothing turns checking off and drops every mark.
    void setSpeller(std::shared_ptr<Speller> speller);
    [[nodiscard]] bool isOn() const { return m_speller != nullptr; }
    [[nodiscard]] Speller *speller() const { return m_speller.get(); }

    // The misspelt words of `block` as far as they are known, in positions inside the block.
    [[nodiscard]] QList<SpellScanner::WordRange> misspeltIn(const QTextBlock &block) const;
    // The marked word at document position `position`, if any.
    [[nodiscard]] std::optional<Misspelt> misspeltAt(int position) const;
    // Whether every block of the text has been checked, or `block`.
    [[nodiscard]] bool isUpToDate() const;
    [[nodiscard]] bool hasChecked(const QTextBlock &block) const;
    // The blocks the field shows, top to bottom.
    [[nodiscard]] QList<QTextBlock> visibleBlocks() const;

    // Puts corrections for the word under `position` (viewport coordinates) at the top of `menu`.
    void offerCorrections(QMenu *menu, const QPoint &position);
    // Replaces the marked word with `correction` as one undoable edit.
    void replace(const Misspelt &word, const QString &correction);
    void addToDictionary(const QString &word);
    void ignore(const QString &word);

signals:
    // Marks appeared, went or moved between document positions `from` and `to`; the underlines
    // there are drawn again.
    void marksChanged(int from, int to);

private:
    struct BlockMarks {
        SpellScanner::LineState start;
        SpellScanner::LineState end;
        bool checked = false;
        QList<SpellScanner::WordRange> misspelt;
        size_t textHash = 0; // tells a change of formats alone from one of the text
        bool plain = false;  // SpellScanner::isPlainProse
    };

    void takeDocumentChange(int position, int charsRemoved, int charsAdded);
    [[nodiscard]] bool keepsItsText(const QTextBlock &block, int charsRemoved,
                                    int charsAdded) const;
    void forgetBlock(const QTextBlock &block, SpellScanner::LineState start);
    [[nodiscard]] bool recheckAroundEdit(const QTextBlock &block, int at, int removed, int added);
    [[nodiscard]] QString documentText(int position, int length) const;
    void carryStateFrom(const QTextBlock &block);
    bool carryPendingStates(qint64 budgetNanoseconds);
    void shiftPendingCarry(int position, int charsRemoved, int charsAdded);
    [[nodiscard]] SpellScanner::LineState startStateOf(const QTextBlock &block);
    void scheduleCheck();
    void runCheckTurn();
    void tellOfMovedMarks();
    void noteMovedMarks(const QTextBlock &block);
    void checkVisibleBlocks();
    void checkFollowingBlocks(qint64 budgetNanoseconds);
    bool checkBlock(const QTextBlock &block);
    void uncheckAll();
    void dropStaleEntries();
    void turnOffAfter(const QString &failure);

    QPointer<TextField> m_field;
    std::shared_ptr<Speller> m_speller;
    // By the block's place in the document's block map, which stays the block's while it lives.
    QHash<int, BlockMarks> m_blocks;
    qsizetype m_markCount = 0;
    // Every block before this position has been checked.
    int m_uncheckedFrom = 0;
    // Whether every block of the text has its entry (the blocks are known to the end).
    bool m_allKnown = false;
    qsizetype m_uncheckedCount = 0;
    // From this position down, a block may start in another state than the block before it now
    // ends in (a fence opened above a long text): the new states are carried down on idle turns,
    // and blocks there wait for them to be checked. -1 when every state follows.
    int m_carryFrom = -1;
    // The carry goes on at least to here, past blocks whose states agree: an edit further down
    // took its start from states not carried yet.
    int m_carryUntil = -1;
    // Where marks appeared, went or moved since the underlines were last told; empty when from >
    // to.
    int m_movedFrom = std::numeric_limits<int>::max();
    int m_movedTo = -1;
    QTimer *m_turn;
};
