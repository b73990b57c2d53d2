#pragma once
// The every-file mode's order: the records' checksums sorted as their decimal texts, by the
// same unstable sort earlier versions made.
#include <cstdint>
#include <functional>
#include <vector>

#include "walk/CandidateLists.h"

namespace vz {

// Sorts as the checksum's decimal text would ("10" before "9"), so the sort makes the same
// exchanges as when it compared the texts themselves.
std::uint64_t DecimalOrderKey(std::uint32_t value);

struct CrcEntry {
    std::uint64_t key = 0;  // DecimalOrderKey of the checksum
    int index = 0;          // the record it belongs to
};

void SortCrcEntries(std::vector<CrcEntry>& entries, std::function<void()> pause = nullptr);

// One entry per record, sorted; only the index links a checksum to its path, size and date.
std::vector<CrcEntry> SortedCrcTable(const CandidateLists& lists,
                                     std::function<void()> pause = nullptr);

}  // namespace vz
