#pragma once
// Two files compared byte for byte, the holes both share left unread.
#include <cstdint>

#include "checksum/DigestTypes.h"
#include "platform/FileIo.h"

namespace vz {

enum class Comparison { Same, Differ, Failed, Stopped };

// `size` is the size both had when opened. Failed: a read failed (`error` says why, or is 0
// when a file changed meanwhile). `keepReading`, asked between blocks, can stop it; `compared`
// gets the bytes done after each block.
Comparison CompareBytes(ReadOnlyFile& a, ReadOnlyFile& b, std::int64_t size, int& error,
                        const KeepReadingFunction& keepReading = nullptr,
                        const std::function<void(std::int64_t compared)>& compared = nullptr);

}  // namespace vz
