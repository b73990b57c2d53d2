#pragma once
// A file's SHA-256 and CRC-32, read whole in one pass.
#include <array>
#include <cstdint>
#include <string>

#include "platform/DirListing.h"

namespace vz {

using Sha256 = std::array<unsigned char, 32>;

struct ContentSha {
    Sha256 sha{};
    std::uint32_t crc = 0;
};

// 0, or an errno (FileChangedWhileRead when the file is not the one `listed` describes, before
// or after the read). The path is not followed through a link at its end.
// The CRC-32 only `withCrc`.
int ReadContentSha(const std::string& path, const FileStamp& listed, ContentSha& out,
                   bool withCrc = true);

}  // namespace vz
