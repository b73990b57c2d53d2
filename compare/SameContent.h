#pragma once
// What makes two records one content: the same size, both checksums and proof class. The
// sets of equal checksums and the groups of either order all ask this one question.
#include <cstddef>
#include <cstdint>
#include <tuple>

#include "walk/CandidateLists.h"

namespace vz {

// Size, CRC-32, content hash (low, high) and proof class, compared in that order.
using ContentKey =
    std::tuple<std::int64_t, std::uint32_t, std::uint64_t, std::uint64_t, std::uint32_t>;

inline ContentKey ContentOf(const CandidateLists& lists, std::uint32_t record,
                            std::uint32_t proofClass) {
    const ContentHash hash = lists.Hash(record);
    return ContentKey{lists.FileSize(record), lists.FileCrc(record), hash.low, hash.high,
                      proofClass};
}

struct ContentKeyHash {
    std::size_t operator()(const ContentKey& key) const {
        return static_cast<std::size_t>(std::get<2>(key) ^ (std::get<3>(key) * 31) ^
                                        static_cast<std::uint64_t>(std::get<0>(key)) ^
                                        std::get<4>(key));
    }
};

}  // namespace vz
