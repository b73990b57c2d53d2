/*
 * Appends one file to all the lists at once and clears them together, so that the same index means
 * the same file in each until FileCrcs is sorted.
 */
#include "search/CandidateLists.h"

namespace vz {

void CandidateLists::Clear() {
    FilePaths.clear();
    FileSizes.clear();
    FileDates.clear();
    FileCrcs.clear();
    Hashes.clear();
    Stamps.clear();
}

void CandidateLists::Append(const std::string& path, const FileDigest& digest,
                            std::int32_t packedDate) {
    // Taken before the push, so it is the new record's own place.
    const int index = static_cast<int>(FilePaths.size());
    FilePaths.push_back(path);
    FileSizes.push_back(std::to_string(digest.stamp.size));
    FileDates.push_back(std::to_string(packedDate));
    FileCrcs.push_back(CrcEntry{std::to_string(digest.crc), index});
    Hashes.push_back(digest.hash);
    Stamps.push_back(digest.stamp);
}

}  // namespace vz
