#pragma once
// The four parallel candidate lists of one scan. FileCrcs entries carry the index of their
// record; once sorted, only that index links a checksum to its path, size and date.
#include <cstddef>
#include <string>
#include <vector>

#include "search/FileDigest.h"

namespace vz {

struct CrcEntry {
    std::string text;  // unsigned decimal
    int index = 0;
};

struct CandidateLists {
    std::vector<std::string> FilePaths;  // folder ending with '/', then the name; raw bytes
    std::vector<std::string> FileSizes;  // signed 64-bit decimal
    std::vector<std::string> FileDates;  // packed date-time, signed 32-bit decimal
    std::vector<CrcEntry> FileCrcs;
    // Parallel to the first three: what proves equal content and what deletion re-checks.
    std::vector<ContentHash> Hashes;
    std::vector<FileStamp> Stamps;

    std::size_t Count() const { return FilePaths.size(); }
    void Clear();
    void Append(const std::string& path, const FileDigest& digest, std::int32_t packedDate);
};

}  // namespace vz
