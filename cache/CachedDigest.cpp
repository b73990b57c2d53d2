/*
 * Turns cache entries into whole-file digests and back, treating a null cache as one that holds
 * nothing.
 */
#include "cache/CachedDigest.h"

namespace vz {

std::optional<FileDigest> RecallDigest(ChecksumCache* cache, const FileStamp& stamp) {
    if (cache == nullptr || stamp.size == 0) return std::nullopt;
    const std::optional<CachedFile> found = cache->Find(stamp);
    // An entry may hold only the ends of a file, which make no whole digest.
    if (!found || !found->hasWhole) return std::nullopt;
    return FileDigest{found->crc, found->hash, stamp};
}

void RememberDigest(ChecksumCache* cache, const FileDigest& digest) {
    if (cache == nullptr) return;
    CachedFile file;
    file.hasWhole = true;
    file.crc = digest.crc;
    file.hash = digest.hash;
    file.proof = cache->ProofOf(digest.stamp);
    cache->Store(digest.stamp, file);
}

}  // namespace vz
