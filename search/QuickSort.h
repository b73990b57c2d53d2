#pragma once
// The result rows' order comes from this quicksort: it is not stable, and which copy of a group
// stays unchecked follows from its exact exchanges, as users have always seen it. So the steps
// stay; only the stack depth is bounded.
#include <cstddef>
#include <utility>
#include <vector>

namespace vz {

namespace detail {

// Splits [left, right] around the middle element; returns the ends of the two parts.
template <typename T, typename Compare>
std::pair<std::ptrdiff_t, std::ptrdiff_t> Partition(std::vector<T>& items, std::ptrdiff_t left,
                                                    std::ptrdiff_t right, Compare& compare) {
    std::ptrdiff_t i = left;
    std::ptrdiff_t j = right;
    std::ptrdiff_t pivot = (left + right) / 2;
    auto at = [&items](std::ptrdiff_t k) -> T& { return items[static_cast<std::size_t>(k)]; };
    do {
        while (compare(at(i), at(pivot)) < 0) ++i;
        while (compare(at(j), at(pivot)) > 0) --j;
        if (i <= j) {
            if (i != j) std::swap(at(i), at(j));
            if (pivot == i) {
                pivot = j;
            } else if (pivot == j) {
                pivot = i;
            }
            ++i;
            --j;
        }
    } while (i <= j);
    return {j, i};
}

}  // namespace detail

// compare(a, b) < 0, == 0 or > 0 like strcmp. The two parts of a split are disjoint, so sorting
// the smaller one first (by recursion) and the larger one next (in the loop) gives the very
// order the left-first recursion gives, with a depth of at most log2(n) on any input.
template <typename T, typename Compare>
void QuickSort(std::vector<T>& items, std::ptrdiff_t left, std::ptrdiff_t right, Compare compare) {
    while (left < right) {
        const auto [leftEnd, rightStart] = detail::Partition(items, left, right, compare);
        if (leftEnd - left < right - rightStart) {
            if (left < leftEnd) QuickSort(items, left, leftEnd, compare);
            left = rightStart;
        } else {
            if (rightStart < right) QuickSort(items, rightStart, right, compare);
            right = leftEnd;
        }
    }
}

}  // namespace vz
