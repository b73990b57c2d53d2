#pragma once
// A file's whole digest, kept in the checksum cache or taken from it.
#include <optional>

#include "cache/ChecksumCache.h"
#include "reading/FileDigest.h"

namespace vz {

// The digest the cache holds for the file with `stamp`; none when it holds none.
std::optional<FileDigest> RecallDigest(ChecksumCache* cache, const FileStamp& stamp);
// Keeps a digest just read of a file read on its own.
void RememberDigest(ChecksumCache* cache, const FileDigest& digest);

}  // namespace vz
