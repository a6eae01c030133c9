/*
 * Keeps image positions in step with a document's edits and reports which names came into or went
 * out of use. An update drops the uses in the replaced range, shifts later ones and scans only the
 * added range. The list must stay sorted by position for the binary searches.
 */
#include "preview/image_use_index.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

ImageUseIndex::Change ImageUseIndex::update(const QTextDocument &document, int position,
                                            int removed, int added)
{
    const auto before = [](const Use &use, int at) { return use.position < at; };
    const auto first = std::lower_bound(m_uses.begin(), m_uses.end(), position, before);
    const auto last = std::lower_bound(first, m_uses.end(), position + removed, before);
    // Names whose count fell to zero are only candidates: one found again in the added range is
    // neither appeared nor disappeared.
    QSet<QString> leaving;
    for (auto use = first; use != last; ++use) {
        if (--m_counts[use->name] == 0)
            leaving.insert(use->name);
    }
    const auto kept = m_uses.erase(first, last);
    // Replacing 3 characters with 5 moves a later use from 20 to 22.
    for (auto use = kept; use != m_uses.end(); ++use)
        use->position += added - removed;

    std::vector<Use> found;
    scan(document, position, position + added, found);
    Change change;
    for (const Use &use : found) {
        if (m_counts[use.name]++ == 0 && !leaving.remove(use.name))
            change.appeared.append(use.name);
    }
    // Nothing has resized the list since the erase, so `kept` is still valid, and inserting there
    // preserves the order.
    m_uses.insert(kept, found.begin(), found.end());
    for (const QString &name : std::as_const(leaving)) {
        m_counts.remove(name);
        change.disappeared.append(name);
    }
    return change;
}

std::vector<int> ImageUseIndex::positionsOf(const QSet<QString> &names) const
{
    std::vector<int> positions;
    for (const Use &use : m_uses) {
        if (names.contains(use.name))
            positions.push_back(use.position);
    }
    return positions;
}

// Qt merges neighbouring characters of one format into one fragment, so a fragment may hold the
// same image several times.
void ImageUseIndex::scan(const QTextDocument &document, int from, int to,
                         std::vector<Use> &found) const
{
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            const int end = std::min(fragment.position() + fragment.length(), to);
            // Each character is one use. Clipping to the range matters because a fragment may
            // reach outside it, where uses are already counted.
            for (int at = std::max(fragment.position(), from); at < end; ++at)
                found.push_back({at, name});
        }
    }
}
