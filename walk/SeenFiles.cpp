/*
 * A hash table with linear probing that finds records by device and inode. The slot count starts
 * at 512 and doubles, so a mask can stand in for the remainder. Identities are read back from the
 * lists, so a record must be there before it is inserted.
 */
#include "walk/SeenFiles.h"

namespace vz {

namespace {

// Inode numbers often run in steps; mixing spreads them over the whole table.
std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9u;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

}  // namespace

std::size_t SeenFiles::FirstSlot(std::uint64_t device, std::uint64_t inode) const {
    return static_cast<std::size_t>(Mix(inode ^ Mix(device))) & (slots_.size() - 1);
}

bool SeenFiles::Contains(std::uint64_t device, std::uint64_t inode) const {
    if (slots_.empty()) return false;
    for (std::size_t k = FirstSlot(device, inode);; k = (k + 1) & (slots_.size() - 1)) {
        if (slots_[k] == 0) return false;
        const std::size_t record = slots_[k] - 1;
        if (lists_.Inode(record) == inode && lists_.Device(record) == device) return true;
    }
}

void SeenFiles::Insert(std::size_t record) {
    // At most half the slots fill, so a search always ends at an empty one; the 257th record takes
    // 512 slots to 1024.
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    std::size_t k = FirstSlot(lists_.Device(record), lists_.Inode(record));
    while (slots_[k] != 0) k = (k + 1) & (slots_.size() - 1);
    slots_[k] = static_cast<std::uint32_t>(record + 1);
    ++used_;
}

void SeenFiles::Grow() {
    std::vector<std::uint32_t> old(slots_.empty() ? 512 : slots_.size() * 2, 0);
    old.swap(slots_);
    // Insert counts the entries again, and the doubled table holds them without another Grow.
    used_ = 0;
    for (const std::uint32_t entry : old)
        if (entry != 0) Insert(entry - 1);
}

}  // namespace vz
