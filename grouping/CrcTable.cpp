#include "grouping/CrcTable.h"

#include <cstddef>
#include <utility>

#include "grouping/QuickSort.h"

namespace vz {

std::uint64_t DecimalOrderKey(std::uint32_t value) {
    // The text padded to ten places with a mark below every digit, read as a base-11 number.
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>(value % 10);
        value /= 10;
    } while (value != 0);
    std::uint64_t key = 0;
    for (int place = 0; place < 10; ++place) {
        const int digit = place < count ? digits[count - 1 - place] + 1 : 0;
        key = key * 11 + static_cast<std::uint64_t>(digit);
    }
    return key;
}

void SortCrcEntries(std::vector<CrcEntry>& entries, std::function<void()> pause) {
    const auto last = static_cast<std::ptrdiff_t>(entries.size()) - 1;
    QuickSort(
        entries, 0, last,
        [](const CrcEntry& a, const CrcEntry& b) { return a.key < b.key ? -1 : a.key > b.key; },
        std::move(pause));
}

// Made here rather than while walking, so the entries take exactly the room they need.
std::vector<CrcEntry> SortedCrcTable(const CandidateLists& lists, std::function<void()> pause) {
    std::vector<CrcEntry> entries;
    entries.reserve(lists.Count());
    for (std::size_t i = 0; i < lists.Count(); ++i)
        entries.push_back(CrcEntry{DecimalOrderKey(lists.FileCrc(i)), static_cast<int>(i)});
    SortCrcEntries(entries, std::move(pause));
    return entries;
}

}  // namespace vz
