#pragma once
#include <cstdint>

#include "platform/DateTime.h"

namespace vz {

struct ScanSettings {
    bool SubDir = true;
    bool FileDate = false;
    bool FileSize = false;
    DateTimeValue DateFrom = 0;  // 0 or less: no bound
    DateTimeValue DateTo = 0;
    std::int32_t SizeMin = 0;  // kilobytes of 1000 bytes; 0 or less: no bound
    std::int32_t SizeMax = 0;
    // Every file that passes the filters is read whole, in listing order, and the rows come in
    // the order of the original program; otherwise only files whose size repeats are read.
    bool ReadAll = false;
    // Checksums of files unchanged since an earlier scan are taken from the checksum cache.
    bool UseCache = true;
};

}  // namespace vz
