#pragma once
// The files a scan has recorded, by device and inode, so that a hard link or a folder reached
// twice never shows a file as its own duplicate. It holds only record numbers and reads the
// identities from the records: a few bytes per file, where a set of pairs took dozens.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "walk/CandidateLists.h"

namespace vz {

class SeenFiles {
public:
    explicit SeenFiles(const CandidateLists& lists) : lists_(lists) {}

    bool Contains(std::uint64_t device, std::uint64_t inode) const;
    void Insert(std::size_t record);  // a record whose identity is not yet contained

private:
    std::size_t FirstSlot(std::uint64_t device, std::uint64_t inode) const;
    void Grow();

    const CandidateLists& lists_;
    std::vector<std::uint32_t> slots_;  // record number + 1, or 0 for an empty slot
    std::size_t used_ = 0;
};

}  // namespace vz
