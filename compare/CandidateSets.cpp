/*
 * Builds and narrows sets of record numbers whose files could have equal content. Sets start from
 * file sizes, are split by keys a caller supplies, and can be formed anew from full checksums.
 * Each step sorts, then walks the runs of equal values and drops runs of one. Sorting breaks ties
 * by record number, which keeps the sets in ascending order.
 */
#include "compare/CandidateSets.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "compare/SameContent.h"

namespace vz {

namespace {

struct Keyed {
    std::uint64_t key;
    std::uint32_t record;
    bool operator<(const Keyed& o) const { return key != o.key ? key < o.key : record < o.record; }
};

// Runs of equal keys in sorted `keyed`, two records or more, appended to `out`.
void AppendRuns(const std::vector<Keyed>& keyed, std::vector<CandidateSet>& out) {
    // Keys 5, 5, 7, 9, 9 give the runs [0, 2) and [3, 5); the lone 7 is dropped.
    for (std::size_t begin = 0; begin < keyed.size();) {
        std::size_t end = begin + 1;
        while (end < keyed.size() && keyed[end].key == keyed[begin].key) ++end;
        if (end - begin >= 2) {
            CandidateSet set;
            set.reserve(end - begin);
            for (std::size_t k = begin; k < end; ++k) set.push_back(keyed[k].record);
            out.push_back(std::move(set));
        }
        begin = end;
    }
}

// A file reached twice (a hard link, or folders that overlap) has one size: among the
// files of a size, the first record of each identity stands for it. Sorted twice in one
// vector, a few bytes a record: this runs while every record is held.
std::vector<CandidateSet> FirstOfEachIdentityBySize(const CandidateLists& lists) {
    struct Identified {
        std::uint64_t size, inode;
        // An index in the order devices are first met, so it takes four bytes where the device
        // number takes eight.
        std::uint32_t device;  // its place among the scan's devices
        std::uint32_t record;
    };
    std::vector<std::uint64_t> devices;
    std::vector<Identified> all;
    all.reserve(lists.Count());
    for (std::size_t i = 0; i < lists.Count(); ++i) {
        const std::int64_t size = lists.FileSize(i);
        // Dropping sizes of zero or less also keeps the cast to unsigned below from wrapping.
        if (size <= 0) continue;
        auto at = std::find(devices.begin(), devices.end(), lists.Device(i));
        if (at == devices.end()) at = devices.insert(devices.end(), lists.Device(i));
        all.push_back(Identified{static_cast<std::uint64_t>(size), lists.Inode(i),
                                 static_cast<std::uint32_t>(at - devices.begin()),
                                 static_cast<std::uint32_t>(i)});
    }
    const auto identity = [](const Identified& a) {
        return std::make_tuple(a.size, a.device, a.inode);
    };
    // The record breaks ties because std::unique keeps the first of each run: if records 4 and 9
    // are one file, 4 must come first to stay.
    std::sort(all.begin(), all.end(), [&identity](const Identified& a, const Identified& b) {
        return identity(a) != identity(b) ? identity(a) < identity(b) : a.record < b.record;
    });
    const auto firsts =
        std::unique(all.begin(), all.end(), [&identity](const Identified& a, const Identified& b) {
            return identity(a) == identity(b);
        });
    all.erase(firsts, all.end());
    // Within a size the records were ordered by identity; a set lists them in record order.
    std::sort(all.begin(), all.end(), [](const Identified& a, const Identified& b) {
        return a.size != b.size ? a.size < b.size : a.record < b.record;
    });
    std::vector<CandidateSet> sets;
    for (std::size_t begin = 0; begin < all.size();) {
        std::size_t end = begin + 1;
        while (end < all.size() && all[end].size == all[begin].size) ++end;
        // Hard links to one file are a single entry by now, so alone at their size they make no
        // set.
        if (end - begin >= 2) {
            CandidateSet set;
            set.reserve(end - begin);
            for (std::size_t k = begin; k < end; ++k) set.push_back(all[k].record);
            sets.push_back(std::move(set));
        }
        begin = end;
    }
    return sets;
}

}  // namespace

std::vector<CandidateSet> SetsBySize(const CandidateLists& lists) {
    return FirstOfEachIdentityBySize(lists);
}

std::vector<CandidateSet> SetsBySameChecksums(const CandidateLists& lists,
                                              std::vector<std::uint32_t> records,
                                              const ProofClasses& classes) {
    // The proof class is part of the comparison, so files with equal checksums but different
    // classes stay apart.
    const auto content = [&lists, &classes](std::uint32_t r) {
        return ContentOf(lists, r, ClassOf(classes, r));
    };
    // Duplicates in `records` are not removed: a record given twice would form a set with itself.
    std::sort(records.begin(), records.end(), [&content](std::uint32_t a, std::uint32_t b) {
        return content(a) != content(b) ? content(a) < content(b) : a < b;
    });
    std::vector<CandidateSet> sets;
    for (std::size_t begin = 0; begin < records.size();) {
        std::size_t end = begin + 1;
        while (end < records.size() && content(records[end]) == content(records[begin])) ++end;
        if (end - begin >= 2)
            sets.emplace_back(records.begin() + static_cast<std::ptrdiff_t>(begin),
                              records.begin() + static_cast<std::ptrdiff_t>(end));
        begin = end;
    }
    return sets;
}

void SplitSets(std::vector<CandidateSet>& sets, const MemberKey& key) {
    std::vector<CandidateSet> split;
    std::vector<Keyed> keyed;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        // Emptied for each set, so equal keys in different sets never join.
        keyed.clear();
        for (std::size_t m = 0; m < sets[s].size(); ++m) {
            // For records 3, 5, 8, 9 with keys 7, none, 7, 2 only {3, 8} remains: 5 gets no entry
            // and 9 is alone.
            if (const std::optional<std::uint64_t> k = key(s, m))
                keyed.push_back(Keyed{*k, sets[s][m]});
        }
        std::sort(keyed.begin(), keyed.end());
        AppendRuns(keyed, split);
    }
    // Replaced only after the last call of `key`, whose indexes refer to the old sets; set and
    // member numbers held from before no longer apply.
    sets = std::move(split);
}

}  // namespace vz
