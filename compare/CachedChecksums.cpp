// The reading stages with a checksum cache: what an earlier scan read of a file that has not
// changed since is taken from the cache; what is read is kept there.
#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

#include "compare/CompareFiles.h"

namespace vz {

void FileComparer::UseCache(ChecksumCache& cache, const std::vector<CandidateSet>& sets) {
    cache_ = &cache;
    cachedSmall_.assign(lists_.Count(), false);
    largeRecords_.clear();
    known_.clear();
    LookUp(sets);
}

// Gives each file above KeyedHashMaxSize of `sets` a place among the entries kept whole.
void FileComparer::PlaceLarge(const std::vector<CandidateSet>& sets) {
    std::vector<std::uint32_t> added;
    for (const CandidateSet& set : sets) {
        if (lists_.FileSize(set.front()) <= KeyedHashMaxSize) continue;
        for (const std::uint32_t record : set) {
            if (Known(record) == nullptr) added.push_back(record);
        }
    }
    if (added.empty()) return;
    std::sort(added.begin(), added.end());
    std::vector<std::uint32_t> records;
    std::merge(largeRecords_.begin(), largeRecords_.end(), added.begin(), added.end(),
               std::back_inserter(records));
    std::vector<CachedFile> known(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (const CachedFile* kept = Known(records[k])) known[k] = *kept;
    }
    largeRecords_ = std::move(records);
    known_ = std::move(known);
}

// All of them in one pass over the cache, in its key order (a device's files by inode), a
// slice at a time so that the look-up's own memory stays small: the records alone are
// sorted, and each entry found is handed on at once.
void FileComparer::LookUp(const std::vector<CandidateSet>& sets) {
    constexpr std::size_t Slice = 16384;
    PlaceLarge(sets);
    std::vector<std::uint32_t> records;
    for (const CandidateSet& set : sets) records.insert(records.end(), set.begin(), set.end());
    std::sort(records.begin(), records.end(), [this](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t deviceA = lists_.Device(a), deviceB = lists_.Device(b);
        return deviceA != deviceB ? deviceA < deviceB : lists_.Inode(a) < lists_.Inode(b);
    });
    std::vector<FileStamp> stamps;
    for (std::size_t begin = 0; begin < records.size(); begin += Slice) {
        const std::size_t end = std::min(records.size(), begin + Slice);
        stamps.clear();
        for (std::size_t k = begin; k < end; ++k) stamps.push_back(lists_.Stamp(records[k]));
        const std::vector<std::optional<CachedFile>> found = cache_->FindAll(stamps);
        for (std::size_t k = begin; k < end; ++k) {
            if (found[k - begin]) Keep(records[k], *found[k - begin]);
        }
    }
}

// A small file's checksums are all that is taken of it, and they are taken now.
void FileComparer::Keep(std::uint32_t record, const CachedFile& file) {
    if (CachedFile* known = Known(record)) {
        *known = file;
    } else if (file.hasWhole) {
        lists_.SetChecksums(record, file.crc, file.hash);
        cachedSmall_[record] = true;
    }
}

const CachedFile* FileComparer::Known(std::uint32_t record) const {
    const auto at = std::lower_bound(largeRecords_.begin(), largeRecords_.end(), record);
    if (at == largeRecords_.end() || *at != record) return nullptr;
    return &known_[static_cast<std::size_t>(at - largeRecords_.begin())];
}

CachedFile* FileComparer::Known(std::uint32_t record) {
    return const_cast<CachedFile*>(std::as_const(*this).Known(record));
}

bool FileComparer::Cached(std::uint32_t record) const {
    if (cache_ == nullptr) return false;
    const CachedFile* known = Known(record);
    return known != nullptr ? known->hasWhole : cachedSmall_[record];
}

// Files above KeyedHashMaxSize share an unkeyed hash only when their bytes were compared:
// those with equal checksums must carry one proof.
bool FileComparer::ProvenByCache(const CandidateSet& set) const {
    std::map<std::tuple<std::uint32_t, std::uint64_t, std::uint64_t>, std::uint64_t> proofs;
    for (const std::uint32_t record : set) {
        const CachedFile* known = Known(record);
        if (known == nullptr || !known->hasWhole) return false;
        const CachedFile& file = *known;
        const auto [at, added] =
            proofs.emplace(std::make_tuple(file.crc, file.hash.low, file.hash.high), file.proof);
        if (!added && at->second != file.proof) return false;
    }
    return true;
}

void FileComparer::TakeFromCache(std::uint32_t record, Result& result) {
    if (const CachedFile* known = Known(record))
        lists_.SetChecksums(record, known->crc, known->hash);
    result.outcome = Outcome::Read;
}

// Small files are taken one by one; a set of larger ones only as a whole.
std::vector<bool> FileComparer::AnswerFromCache(const std::vector<CandidateSet>& sets,
                                                SetResults& results) {
    std::vector<bool> answered(sets.size(), false);
    if (cache_ == nullptr) return answered;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const bool large = lists_.FileSize(sets[s].front()) > KeyedHashMaxSize;
        if (large && !ProvenByCache(sets[s])) {
            // Read again, each will carry the proof it is given now.
            for (const std::uint32_t record : sets[s]) {
                if (CachedFile* known = Known(record)) known->hasWhole = false;
            }
            continue;
        }
        for (std::size_t m = 0; m < sets[s].size(); ++m) {
            if (Cached(sets[s][m])) TakeFromCache(sets[s][m], results[s][m]);
        }
        answered[s] = large;
    }
    return answered;
}

// Any thread: known_ is only read while files are read, and the cache has its lock.
void FileComparer::Remember(std::uint32_t record, const FileDigest& digest, std::uint64_t proof) {
    if (cache_ == nullptr) return;
    const CachedFile* known = Known(record);
    CachedFile file = known != nullptr ? *known : CachedFile{};
    file.hasWhole = true;
    file.crc = digest.crc;
    file.hash = digest.hash;
    file.proof = proof;
    cache_->Store(lists_.Stamp(record), file);
}

bool FileComparer::ProvenEqual(std::uint32_t record, std::uint32_t first) const {
    const CachedFile* known = Known(record);
    const CachedFile* knownFirst = Known(first);
    if (known == nullptr || knownFirst == nullptr || !known->hasWhole || !knownFirst->hasWhole)
        return false;
    const auto same = [this](std::uint32_t r, const CachedFile& file) {
        return file.crc == lists_.FileCrc(r) && file.hash == lists_.Hash(r);
    };
    return cache_ && same(record, *known) && same(first, *knownFirst) &&
           known->proof == knownFirst->proof;
}

// Equal to `first`, so equal to what `first` was proven equal to: the proof `first` has in
// the cache.
void FileComparer::RememberProven(std::uint32_t record, std::uint32_t first) {
    if (cache_ == nullptr) return;
    const CachedFile* known = Known(first);
    const std::uint64_t proof = known != nullptr && known->hasWhole ? known->proof : ProofOf(first);
    Remember(record, FileDigest{lists_.FileCrc(record), lists_.Hash(record), {}}, proof);
}

std::uint64_t FileComparer::ProofOf(std::uint32_t record) const {
    return cache_ ? cache_->ProofOf(lists_.Stamp(record)) : 0;
}

}  // namespace vz
