#pragma once
// Tells a cold page cache from a warm one by what a batch of work had the kernel read from
// the disk. A warm cache asks the disk for nothing, however slow the machine is at the
// moment, so a warm scan never looks cold; timing a batch, or asking for a read that must not
// wait, both did now and then.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vz {

// Bytes this process (every thread, ended ones too) has had read from block devices.
std::uint64_t DeviceBytesRead();

// A batch is cold when the disk gave at least this much per entry listed or file read: a
// stat out of the cache reads its part of an inode table (256 bytes an inode), a read out of
// the cache a page or more. Files on no block device (tmpfs, network) are never cold.
constexpr std::uint64_t ColdBytesPerUnit = 128;

class ColdCacheDetector {
public:
    ColdCacheDetector() : mark_(DeviceBytesRead()) {}

    // Whether the batch since the last judgement (or since this was made) of `units` entries
    // or files went to the disk; the next batch starts now. The disk reads of every thread
    // count, those reading ahead too.
    bool Judge(std::size_t units);

private:
    std::atomic<std::uint64_t> mark_;
};

}  // namespace vz
