#pragma once

#include <cstddef>
#include <vector>

// The lengths of a sequence of elements, with the start of any element in logarithmic time (a
// Fenwick tree). Replacing one element by one is logarithmic too; a replacement that changes the
// number of elements rebuilds the tree, a pass at memory speed over plain integers.
class ElementLengths
{
public:
    [[nodiscard]] size_t size() const { return m_lengths.size(); }
    [[nodiscard]] int length(size_t index) const { return m_lengths[index]; }
    // The sum of the lengths of the elements before `index` (0 <= index <= size()).
    [[nodiscard]] int startOf(size_t index) const;
    // The elements [first, first + removed) give way to `added`.
    void replace(size_t first, size_t removed, const std::vector<int> &added);
    void clear();

private:
    void add(size_t index, int delta);
    void rebuild();

    std::vector<int> m_lengths;
    std::vector<int> m_tree; // 1-based Fenwick tree over m_lengths
};
