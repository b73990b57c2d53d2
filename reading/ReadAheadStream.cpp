/*
 * Turns a read function into a buffered stream: Refill fills the buffer from its start, and Read
 * and TakeFullRequests hand out what lies between `pos_` and `end_`, refilling only when that is
 * used up.
 */
#include "reading/ReadAheadStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace vz {

namespace {

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};

}  // namespace

ReadAheadBuffer& ThreadReadAheadBuffer() {
    thread_local std::unique_ptr<unsigned char, FreeDeleter> storage(
        static_cast<unsigned char*>(std::aligned_alloc(4096, ReadAheadBlockSize)));
    thread_local ReadAheadBuffer buffer{storage.get(), ReadAheadBlockSize};
    // If the thread's first allocation failed, the null pointer stays, so each later call on that
    // thread throws too.
    if (!buffer.data) throw std::bad_alloc();
    return buffer;
}

bool ReadAheadStream::Refill() {
    if (failed_ || atEnd_) return false;
    pos_ = end_ = 0;
    while (end_ < capacity_) {
        const std::ptrdiff_t n = read_(buffer_ + end_, capacity_ - end_);
        // Bytes gathered before the end or an error are still served; the next Refill then returns
        // false.
        if (n <= 0) {
            (n == 0 ? atEnd_ : failed_) = true;
            break;
        }
        end_ += static_cast<std::size_t>(n);
    }
    bytesRead_ += end_;
    if (end_ > 0) OnBlock(buffer_, end_);
    return end_ > 0;
}

int ReadAheadStream::Read(void* buffer, int count) {
    auto* out = static_cast<unsigned char*>(buffer);
    int done = 0;
    while (done < count) {
        if (pos_ == end_ && !Refill()) break;
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(count - done), end_ - pos_);
        std::memcpy(out + done, buffer_ + pos_, n);
        pos_ += n;
        done += static_cast<int>(n);
    }
    return done;
}

// Lends the buffer without copying, so `*data` holds only until the next refill. Returns 0 also
// when less than one request is left; Read serves that rest.
std::int32_t ReadAheadStream::TakeFullRequests(const void** data) {
    if (pos_ == end_ && !Refill()) return 0;
    const std::size_t whole = (end_ - pos_) / CrcRequestSize * CrcRequestSize;
    *data = buffer_ + pos_;
    pos_ += whole;
    return static_cast<std::int32_t>(whole);
}

}  // namespace vz
