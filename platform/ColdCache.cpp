/*
 * Judges a batch cold by how far the kernel's count of block reads, turned into bytes, has risen
 * since the last mark.
 */
#include "platform/ColdCache.h"

#include <sys/resource.h>

namespace vz {

std::uint64_t DeviceBytesRead() {
    struct rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_inblock < 0) return 0;
    // Linux counts ru_inblock in units of 512 bytes.
    return static_cast<std::uint64_t>(usage.ru_inblock) * 512;
}

bool ColdCacheDetector::Judge(std::size_t units) {
    const std::uint64_t now = DeviceBytesRead();
    const std::uint64_t before = mark_.exchange(now);
    const std::uint64_t read = now > before ? now - before : 0;
    return units > 0 && read >= ColdBytesPerUnit * units;
}

}  // namespace vz
