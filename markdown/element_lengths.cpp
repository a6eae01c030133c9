/*
 * Keeps the lengths and a tree of their partial sums in step through every edit.
 */
#include "markdown/element_lengths.h"

int ElementLengths::startOf(size_t index) const
{
    int sum = 0;
    // Clearing the lowest set bit skips the range just added: index 6 sums slots 6 (elements 4-5)
    // and 4 (0-3).
    for (size_t i = index; i > 0; i &= i - 1)
        sum += m_tree[i];
    return sum;
}

void ElementLengths::replace(size_t first, size_t removed, const std::vector<int> &added)
{
    if (removed == added.size()) {
        for (size_t i = 0; i < removed; ++i)
            add(first + i, added[i] - m_lengths[first + i]);
        return;
    }
    const auto at = m_lengths.begin() + std::ptrdiff_t(first);
    m_lengths.erase(at, at + std::ptrdiff_t(removed));
    // The erase invalidated `at`, so the position is computed again.
    m_lengths.insert(m_lengths.begin() + std::ptrdiff_t(first), added.begin(), added.end());
    rebuild();
}

void ElementLengths::clear()
{
    m_lengths.clear();
    m_tree.assign(1, 0);
}

void ElementLengths::add(size_t index, int delta)
{
    m_lengths[index] += delta;
    // Adding the lowest set bit reaches the next slot covering the element: index 2 updates 3, 4,
    // 8.
    for (size_t i = index + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += delta;
}

void ElementLengths::rebuild()
{
    m_tree.assign(m_lengths.size() + 1, 0);
    for (size_t i = 1; i < m_tree.size(); ++i) {
        m_tree[i] += m_lengths[i - 1];
        const size_t parent = i + (i & (~i + 1));
        // Slot i is complete by now, as only lower slots feed it.
        if (parent < m_tree.size())
            m_tree[parent] += m_tree[i];
    }
}
