/*
 * Reads files of one size in a single pass: the read function given to DigestOpenFile fetches a
 * range of the first file, then reads the same range of each other file not yet found different
 * and compares the two. The hole lookup is wrapped likewise, so the others have a say in what is
 * skipped. The verdicts and the error number are atomic because ranges may be read on several
 * threads; they are collected once the digest returns.
 */
#include "reading/Lockstep.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/FdIo.h"
#include "reading/AlignedBuffer.h"

namespace vz {

namespace {

// The others' bytes of a piece, read on whichever thread reads that piece of the first.
class Alongside {
public:
    Alongside(ReadOnlyFile& first, const std::vector<ReadOnlyFile*>& others)
        : first_(first), others_(others), same_(new std::atomic<bool>[others.size()]) {
        for (std::size_t k = 0; k < others.size(); ++k) same_[k] = true;
    }

    // Returns the first file's result alone, so trouble in another file only drops that one and
    // the digest goes on.
    std::ptrdiff_t ReadAt(void* buffer, std::size_t count, std::int64_t offset) {
        const std::ptrdiff_t got = first_.ReadAt(buffer, count, offset);
        // Kept at once, since later calls may overwrite errno.
        if (got < 0) error_ = errno;
        if (got <= 0) return got;
        thread_local AlignedBuffer theirBuffer;
        const auto bytes = static_cast<std::size_t>(got);
        unsigned char* theirs = theirBuffer.Reserve(bytes);
        for (std::size_t k = 0; k < others_.size(); ++k) {
            if (!same_[k]) continue;
            // A short or failed read counts as a difference, since equality is then unproven.
            if (ReadAllAt(others_[k]->Fd(), theirs, bytes, offset) != got ||
                std::memcmp(buffer, theirs, bytes) != 0)
                same_[k] = false;
        }
        return got;
    }

    // A piece is skipped only where every file still compared has a hole.
    std::int64_t NextData(std::int64_t offset) const {
        std::int64_t next = first_.NextData(offset);
        // Stops asking once some file has data at `offset`: nothing can be skipped then.
        for (std::size_t k = 0; k < others_.size() && next > offset; ++k) {
            if (same_[k]) next = std::min(next, others_[k]->NextData(offset));
        }
        return next;
    }

    bool Same(std::size_t k) const { return same_[k]; }
    int Error() const { return error_; }

private:
    ReadOnlyFile& first_;
    const std::vector<ReadOnlyFile*>& others_;
    std::unique_ptr<std::atomic<bool>[]> same_;
    std::atomic<int> error_{0};
};

}  // namespace

LockstepRead ReadInLockstep(ReadOnlyFile& first, const std::vector<ReadOnlyFile*>& others,
                            const KeepReadingFunction& keepReading,
                            const std::function<void(std::uint64_t bytes)>& done) {
    Alongside alongside(first, others);
    const std::uint64_t files = others.size() + 1;
    const ReadAtFunction readAt = [&alongside, &done, files](void* b, std::size_t n,
                                                             std::int64_t at) {
        const std::ptrdiff_t got = alongside.ReadAt(b, n, at);
        // With two others, a read of 4096 bytes reports 12288, even after one of them has
        // differed.
        if (got > 0 && done) done(static_cast<std::uint64_t>(got) * files);
        return got;
    };
    LockstepRead read;
    read.first = DigestOpenFile(first, readAt, keepReading, [&alongside](std::int64_t offset) {
        return alongside.NextData(offset);
    });
    read.firstError = alongside.Error();
    for (std::size_t k = 0; k < others.size(); ++k) {
        // A file written to while it was compared proves nothing.
        read.same.push_back(read.first && alongside.Same(k) && !others[k]->Changed());
    }
    return read;
}

}  // namespace vz
