#pragma once
// The result rows' order comes from this quicksort: it is not stable, and which copy of a group
// stays unchecked follows from its exact exchanges, as users have always seen it. So the steps
// stay; only the stack depth is bounded.
#include <cstddef>
#include <functional>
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

// Calls `pause` after every PauseEvery items' worth of splitting, so a long sort can let the
// window's events through; the sort itself is untouched by it.
class SortPauses {
public:
    static constexpr std::ptrdiff_t PauseEvery = 16384;

    explicit SortPauses(std::function<void()> pause) : pause_(std::move(pause)) {}
    void Split(std::ptrdiff_t items) {
        sinceLast_ += items;
        if (sinceLast_ < PauseEvery || !pause_) return;
        sinceLast_ = 0;
        pause_();
    }

private:
    std::function<void()> pause_;
    std::ptrdiff_t sinceLast_ = 0;
};

namespace detail {

template <typename T, typename Compare>
void QuickSort(std::vector<T>& items, std::ptrdiff_t left, std::ptrdiff_t right, Compare& compare,
               SortPauses& pauses) {
    while (left < right) {
        const auto [leftEnd, rightStart] = Partition(items, left, right, compare);
        pauses.Split(right - left + 1);
        if (leftEnd - left < right - rightStart) {
            if (left < leftEnd) QuickSort(items, left, leftEnd, compare, pauses);
            left = rightStart;
        } else {
            if (rightStart < right) QuickSort(items, rightStart, right, compare, pauses);
            right = leftEnd;
        }
    }
}

}  // namespace detail

// compare(a, b) < 0, == 0 or > 0 like strcmp. The two parts of a split are disjoint, so sorting
// the smaller one first (by recursion) and the larger one next (in the loop) gives the very
// order the left-first recursion gives, with a depth of at most log2(n) on any input.
template <typename T, typename Compare>
void QuickSort(std::vector<T>& items, std::ptrdiff_t left, std::ptrdiff_t right, Compare compare,
               std::function<void()> pause = nullptr) {
    SortPauses pauses(std::move(pause));
    detail::QuickSort(items, left, right, compare, pauses);
}

}  // namespace vz
