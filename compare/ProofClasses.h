#pragma once
// What the byte-for-byte proof found out about files whose checksums agree.
#include <cstdint>
#include <unordered_map>

namespace vz {

// Content classes of files whose checksums agree while their bytes do not: record → class.
// A record not in it is in class 0; a record in its own AloneClass groups with no other (its
// proof failed or was cut short, or it shows a file already recorded).
using ProofClasses = std::unordered_map<std::uint32_t, std::uint32_t>;
constexpr std::uint32_t ExcludedClass = 0x80000000u;

inline std::uint32_t AloneClass(std::uint32_t record) {
    return ExcludedClass | record;
}

inline std::uint32_t ClassOf(const ProofClasses& classes, std::uint32_t record) {
    if (classes.empty()) return 0;
    const auto found = classes.find(record);
    return found == classes.end() ? 0 : found->second;
}

}  // namespace vz
