// The reading stages with a checksum cache: what an earlier scan read of a file that has not
// changed since is taken from the cache; what is read is kept there.
#include <algorithm>
#include <map>
#include <tuple>

#include "compare/CompareFiles.h"

namespace vz {

void FileComparer::UseCache(ChecksumCache& cache, const std::vector<CandidateSet>& sets) {
    cache_ = &cache;
    known_.assign(lists_.Count(), CachedFile{});
    LookUp(sets);
}

// All of them in one pass over the cache, in its key order (a device's files by inode), a
// slice at a time so that the look-up's own memory stays small.
void FileComparer::LookUp(const std::vector<CandidateSet>& sets) {
    constexpr std::size_t Slice = 16384;
    struct Key {
        std::uint64_t inode;
        std::uint32_t device;  // its place among the scan's devices
        std::uint32_t record;
        bool operator<(const Key& other) const {
            return device != other.device ? device < other.device : inode < other.inode;
        }
    };
    std::vector<std::uint64_t> devices;
    std::vector<Key> keys;
    for (const CandidateSet& set : sets) {
        for (const std::uint32_t record : set) {
            const FileStamp stamp = lists_.Stamp(record);
            auto at = std::find(devices.begin(), devices.end(), stamp.device);
            if (at == devices.end()) at = devices.insert(devices.end(), stamp.device);
            keys.push_back(
                Key{stamp.inode, static_cast<std::uint32_t>(at - devices.begin()), record});
        }
    }
    std::sort(keys.begin(), keys.end());
    std::vector<FileStamp> stamps;
    for (std::size_t begin = 0; begin < keys.size(); begin += Slice) {
        const std::size_t end = std::min(keys.size(), begin + Slice);
        stamps.clear();
        for (std::size_t k = begin; k < end; ++k) stamps.push_back(lists_.Stamp(keys[k].record));
        const std::vector<std::optional<CachedFile>> found = cache_->FindAll(stamps);
        for (std::size_t k = begin; k < end; ++k) {
            if (found[k - begin]) known_[keys[k].record] = *found[k - begin];
        }
    }
}

// Files above KeyedHashMaxSize share an unkeyed hash only when their bytes were compared:
// those with equal checksums must carry one proof.
bool FileComparer::ProvenByCache(const CandidateSet& set) const {
    std::map<std::tuple<std::uint32_t, std::uint64_t, std::uint64_t>, std::uint64_t> proofs;
    for (const std::uint32_t record : set) {
        if (!Cached(record)) return false;
        const CachedFile& file = known_[record];
        const auto [at, added] =
            proofs.emplace(std::make_tuple(file.crc, file.hash.low, file.hash.high), file.proof);
        if (!added && at->second != file.proof) return false;
    }
    return true;
}

void FileComparer::TakeFromCache(std::uint32_t record, Result& result) {
    lists_.SetChecksums(record, known_[record].crc, known_[record].hash);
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
            for (const std::uint32_t record : sets[s]) known_[record].hasWhole = false;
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
    CachedFile file = known_[record];
    file.hasWhole = true;
    file.crc = digest.crc;
    file.hash = digest.hash;
    file.proof = proof;
    cache_->Store(lists_.Stamp(record), file);
}

bool FileComparer::ProvenEqual(std::uint32_t record, std::uint32_t first) const {
    const auto same = [this](std::uint32_t r) {
        return known_[r].crc == lists_.FileCrc(r) && known_[r].hash == lists_.Hash(r);
    };
    return Cached(record) && Cached(first) && same(record) && same(first) &&
           known_[record].proof == known_[first].proof;
}

// Equal to `first`, so equal to what `first` was proven equal to: the proof `first` has in
// the cache.
void FileComparer::RememberProven(std::uint32_t record, std::uint32_t first) {
    if (cache_ == nullptr) return;
    const std::uint64_t proof = Cached(first) ? known_[first].proof : ProofOf(first);
    Remember(record, FileDigest{lists_.FileCrc(record), lists_.Hash(record), {}}, proof);
}

std::uint64_t FileComparer::ProofOf(std::uint32_t record) const {
    return cache_ ? cache_->ProofOf(lists_.Stamp(record)) : 0;
}

}  // namespace vz
