#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

// The parts of a text that the editor's field leaves out of its document (see LongRuns): each is
// shown by one mark character that stands for it, while the text itself stays whole. The marks
// are kept in document order together with what they stand for, so that document positions and
// text offsets can be told one from the other.
class ElisionMarks
{
public:
    // Keeps `hidden` for a new mark and returns the mark's id. What a mark stood for is kept as
    // long as the marks are, so that undo can bring a removed mark back.
    int keep(const QString &hidden);
    [[nodiscard]] const QString &hiddenText(int id) const;

    struct Placed {
        int position;
        int id;
    };
    // The document's [position, position + removed) became `added` characters, among them the
    // marks `addedMarks` (at their new positions, in order).
    void replace(int position, int removed, int added, const QList<Placed> &addedMarks);

    // Where a document position lies in the text.
    [[nodiscard]] qsizetype textOffset(int position) const;
    // The document position of a text offset; an offset inside a hidden part lies before its mark,
    // or after it when `afterHidden`.
    [[nodiscard]] int position(qsizetype offset, bool afterHidden) const;
    // Whether the text's [from, to) overlaps a hidden part, or `from` (when equal to `to`) lies
    // inside one.
    [[nodiscard]] bool reachesHidden(qsizetype from, qsizetype to) const;
    // How many units longer the text is than the document.
    [[nodiscard]] qsizetype hiddenLength() const { return m_hiddenLength; }
    // The text of `characters`, the document's characters from `position` on, with every mark
    // replaced by what it stands for.
    [[nodiscard]] QString expand(const QString &characters, int position) const;

private:
    struct Mark {
        int position;
        int id;
        qsizetype length;
    };
    [[nodiscard]] std::vector<Mark>::const_iterator firstAtOrAfter(int position) const;

    std::vector<Mark> m_marks;
    QHash<int, QString> m_hidden;
    int m_nextId = 0;
    qsizetype m_hiddenLength = 0; // of the marks in the document, less their own characters
};
