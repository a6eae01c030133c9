/*
 * Translates between document positions, where a hidden part is one mark character, and text
 * offsets, where it has its full length. keep() stores a hidden string under a new id, and
 * replace() then carries a document edit over to the list of marks. The lookups walk that list and
 * add each passed mark's length less one, so they are right only if edits are reported in the
 * order they happen and the list stays sorted by position.
 */
#include "ui/elision_marks.h"

#include <algorithm>

int ElisionMarks::keep(const QString &hidden)
{
    m_hidden.insert(m_nextId, hidden);
    return m_nextId++;
}

const QString &ElisionMarks::hiddenText(int id) const
{
    // An unknown id gets this empty string; being static, it outlives the call that returns a
    // reference to it.
    static const QString none;
    const auto found = m_hidden.constFind(id);
    return found == m_hidden.cend() ? none : *found;
}

std::vector<ElisionMarks::Mark>::const_iterator ElisionMarks::firstAtOrAfter(int position) const
{
    return std::lower_bound(m_marks.cbegin(), m_marks.cend(), position,
                            [](const Mark &mark, int at) { return mark.position < at; });
}

void ElisionMarks::replace(int position, int removed, int added, const QList<Placed> &addedMarks)
{
    auto first = std::lower_bound(m_marks.begin(), m_marks.end(), position,
                                  [](const Mark &mark, int at) { return mark.position < at; });
    auto last = first;
    while (last != m_marks.end() && last->position < position + removed) {
        m_hiddenLength -= last->length - 1;
        ++last;
    }
    // Marks behind the edit move by the change in length: when 3 characters become 1, a mark at 10
    // goes to 8. This comes before the erase below, which invalidates the iterators.
    for (auto later = last; later != m_marks.end(); ++later)
        later->position += added - removed;
    std::vector<Mark> inserted;
    for (const Placed &mark : addedMarks) {
        const qsizetype length = hiddenText(mark.id).size();
        inserted.push_back({mark.position, mark.id, length});
        m_hiddenLength += length - 1;
    }
    m_marks.insert(m_marks.erase(first, last), inserted.cbegin(), inserted.cend());
}

qsizetype ElisionMarks::textOffset(int position) const
{
    qsizetype offset = position;
    // A mark at 5 that stands for 100 units leaves position 5 at offset 5, but puts position 6 at
    // 6 + 99 = 105.
    for (auto mark = m_marks.cbegin(); mark != m_marks.cend() && mark->position < position; ++mark)
        offset += mark->length - 1;
    return offset;
}

int ElisionMarks::position(qsizetype offset, bool afterHidden) const
{
    qsizetype beyond = 0; // text units that hidden parts before the mark add
    for (const Mark &mark : m_marks) {
        const qsizetype start = mark.position + beyond;
        // With the same mark, offset 5 gives position 5, offset 50 gives 5 or 6 depending on
        // afterHidden, and offset 105 passes the mark and gives 105 - 99 = 6.
        if (offset <= start)
            break;
        if (offset < start + mark.length)
            return mark.position + (afterHidden ? 1 : 0);
        beyond += mark.length - 1;
    }
    return int(offset - beyond);
}

bool ElisionMarks::reachesHidden(qsizetype from, qsizetype to) const
{
    qsizetype beyond = 0;
    for (const Mark &mark : m_marks) {
        const qsizetype start = mark.position + beyond;
        const qsizetype end = start + mark.length;
        // The borders of a hidden part do not count for an empty range: with a part covering 5 to
        // 105, a caret at 5 or 105 is outside and one at 50 is inside.
        if (from < end && (start < to || (from == to && start < from)))
            return true;
        beyond += mark.length - 1;
    }
    return false;
}

QString ElisionMarks::expand(const QString &characters, int position) const
{
    auto mark = firstAtOrAfter(position);
    const int end = position + int(characters.size());
    if (mark == m_marks.cend() || mark->position >= end)
        return characters;
    QString text;
    text.reserve(characters.size() + m_hiddenLength);
    int done = position;
    for (; mark != m_marks.cend() && mark->position < end; ++mark) {
        text += QStringView(characters).mid(done - position, mark->position - done);
        text += hiddenText(mark->id);
        // Steps over the mark character itself, since its hidden text has just been added in its
        // place.
        done = mark->position + 1;
    }
    text += QStringView(characters).mid(done - position);
    return text;
}
