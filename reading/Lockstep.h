#pragma once
// Files of one size read side by side: the first is read for its checksums, each other one
// alongside it, piece by piece, and compared byte for byte. A file found equal takes the
// first's checksums, proven and without hashing its bytes again; the proof costs no second
// read.
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/FileIo.h"
#include "reading/FileDigest.h"

namespace vz {

struct LockstepRead {
    std::optional<FileDigest> first;  // none when it could not be read whole
    int firstError = 0;
    std::vector<bool> same;  // per other file: every byte equal to the first's
};

// All files are open and of the first's size. `keepReading` as for DigestOpenFile; `done`
// gets the bytes read after each piece, of all files together.
LockstepRead ReadInLockstep(ReadOnlyFile& first, const std::vector<ReadOnlyFile*>& others,
                            const KeepReadingFunction& keepReading,
                            const std::function<void(std::uint64_t bytes)>& done);

}  // namespace vz
