#include "platform/FolderEntries.h"

#include <dirent.h>
#include <sys/types.h>

#include <cerrno>

namespace vz {

FolderEntries::FolderEntries(int fd, std::vector<char>& buffer) : fd_(fd), buffer_(buffer) {
    buffer_.resize(BufferSize);
}

bool FolderEntries::Refill() {
    if (error_ != 0) return false;
    const ssize_t n = ::getdents64(fd_, buffer_.data(), buffer_.size());
    if (n < 0) error_ = errno;
    pos_ = 0;
    end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    return end_ > 0;
}

bool FolderEntries::Next(RawEntry& entry) {
    if (pos_ >= end_ && !Refill()) return false;
    // The kernel aligns each record for its type; the buffer comes from operator new.
    const auto* record = reinterpret_cast<const dirent64*>(buffer_.data() + pos_);
    pos_ += record->d_reclen;
    entry.name = record->d_name;
    entry.type = record->d_type;
    return true;
}

}  // namespace vz
