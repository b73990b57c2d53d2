#pragma once
// The entries of an open folder, straight from getdents64 into a buffer the caller lends, so a
// walk spends no stat on an entry whose kind the listing already gives.
#include <cstddef>
#include <vector>

namespace vz {

struct RawEntry {
    const char* name = nullptr;  // valid until the next call of Next
    unsigned char type = 0;      // DT_REG, DT_DIR, ... or DT_UNKNOWN
};

class FolderEntries {
public:
    static constexpr std::size_t BufferSize = 16 * 1024;

    // `buffer` is resized to BufferSize and must outlive the reader; `fd` stays the caller's.
    FolderEntries(int fd, std::vector<char>& buffer);

    bool Next(RawEntry& entry);  // false at the end, or after a failed read (Error())
    int Error() const { return error_; }

private:
    bool Refill();

    int fd_;
    std::vector<char>& buffer_;
    std::size_t pos_ = 0, end_ = 0;
    int error_ = 0;
};

}  // namespace vz
