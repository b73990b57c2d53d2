#pragma once
// Files that may share content, as sets of record numbers. Each stage of the size-first
// search narrows them: a file left alone in its set cannot be a duplicate and is read no
// further.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "compare/ProofClasses.h"
#include "walk/CandidateLists.h"

namespace vz {

using CandidateSet = std::vector<std::uint32_t>;  // record numbers, ascending

// Records of a size no other record has are left out; so are empty files. A file recorded
// under several paths counts once, under its first record.
std::vector<CandidateSet> SetsBySize(const CandidateLists& lists);

// Records (which carry their checksums) that share size, CRC-32, content hash and proof
// class, in sets of two or more: the files the checksums say are equal.
std::vector<CandidateSet> SetsBySameChecksums(const CandidateLists& lists,
                                              std::vector<std::uint32_t> records,
                                              const ProofClasses& classes);

// The key of member `member` of set `set`; none for a file that dropped out.
using MemberKey = std::function<std::optional<std::uint64_t>(std::size_t set, std::size_t member)>;

// Splits every set by the key of its members, keeping the parts of two or more, each part in
// ascending record order.
void SplitSets(std::vector<CandidateSet>& sets, const MemberKey& key);

}  // namespace vz
