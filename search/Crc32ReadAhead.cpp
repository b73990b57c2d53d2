/*
 * Serves a stream's bytes from one current block, which Refill either reads on the spot or takes
 * from the background thread reading ahead into a ring. Read and TakeFullRequests both advance the
 * same position and call Refill once the block is used up, so their calls may be mixed. Pipeline
 * holds the counts and flags the two threads share under its mutex.
 */
#include "search/Crc32ReadAhead.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "search/Crc32Worker.h"

namespace vz {

namespace {

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};

}  // namespace

// Each call on a thread returns the same memory, so only one stream at a time may use it there.
// aligned_alloc wants a size that is a multiple of 4096.
ReadAheadBuffer& ThreadReadAheadBuffer() {
    constexpr std::size_t size = ReadAheadBlocks * ReadAheadBlockSize;
    thread_local std::unique_ptr<unsigned char, FreeDeleter> storage(
        static_cast<unsigned char*>(std::aligned_alloc(4096, size)));
    thread_local ReadAheadBuffer buffer{storage.get(), size};
    if (!buffer.data) throw std::bad_alloc();
    return buffer;
}

// Blocks pass in order through the ring of buffer blocks: the background thread fills block
// k once the caller has handed back block k - ReadAheadBlocks.
struct ReadAheadStream::Pipeline {
    std::mutex mutex;
    std::condition_variable changed;
    Block blocks[ReadAheadBlocks];
    std::size_t filled = 0, handedBack = 0;  // counts of blocks
    std::size_t taken = 0;                   // the caller's own count
    bool stop = false, finished = false;
};

ReadAheadStream::ReadAheadStream(ReadFunction read, const ReadAheadBuffer& buffer,
                                 std::int64_t sizeHint)
    : read_(std::move(read)), buffer_(buffer.data), current_{buffer.data} {
    if (sizeHint < BackgroundReadMinSize || buffer.size < ReadAheadBlocks * ReadAheadBlockSize)
        return;
    // The pipeline must exist before TryRun, as the background thread may use it at once. When
    // TryRun declines, Refill reads on the calling thread.
    pipeline_ = std::make_unique<Pipeline>();
    if (!BackgroundThread::Instance().TryRun([this] { ReadBlocksAhead(); })) pipeline_.reset();
}

ReadAheadStream::~ReadAheadStream() {
    if (!pipeline_) return;
    {
        std::lock_guard<std::mutex> lock(pipeline_->mutex);
        // Set under the lock, or the filler could test stop, miss the notice and then sleep for
        // good.
        pipeline_->stop = true;
    }
    pipeline_->changed.notify_all();
    // The filler uses this object's members until it returns.
    BackgroundThread::Instance().WaitIdle();
}

void ReadAheadStream::FillBlock(Block& block) const {
    block.size = 0;
    block.end = block.failed = false;
    // read_ may return less than asked, so it is called until the block is full; bytes got before
    // the end or a failure stay counted in size.
    while (block.size < ReadAheadBlockSize) {
        const std::ptrdiff_t n = read_(block.data + block.size, ReadAheadBlockSize - block.size);
        if (n <= 0) {
            (n == 0 ? block.end : block.failed) = true;
            return;
        }
        block.size += static_cast<std::size_t>(n);
    }
}

void ReadAheadStream::ReadBlocksAhead() {
    Pipeline& p = *pipeline_;
    for (std::size_t k = 0;; ++k) {
        {
            std::unique_lock<std::mutex> lock(p.mutex);
            // With a ring of 4, blocks 0 to 3 are filled without waiting; block 4 reuses slot 0
            // and waits until handedBack is 1.
            p.changed.wait(lock, [&] { return p.stop || k < p.handedBack + ReadAheadBlocks; });
            if (p.stop) break;
        }
        // Filled outside the lock, so the caller can take finished blocks meanwhile.
        Block block{BlockData(k % ReadAheadBlocks)};
        try {
            FillBlock(block);
        } catch (...) {
            block.failed = true;
        }
        {
            std::lock_guard<std::mutex> lock(p.mutex);
            p.blocks[k % ReadAheadBlocks] = block;
            p.filled = k + 1;
        }
        p.changed.notify_all();
        if (block.end || block.failed) break;
    }
    std::lock_guard<std::mutex> lock(p.mutex);
    p.finished = true;
    p.changed.notify_all();
}

ReadAheadStream::Block ReadAheadStream::TakeBackgroundBlock() {
    Pipeline& p = *pipeline_;
    std::unique_lock<std::mutex> lock(p.mutex);
    if (p.taken > 0) {  // the caller is done with the block it held
        // Only now may the old block be overwritten, so a pointer from TakeFullRequests holds
        // until the next refill.
        p.handedBack = p.taken;
        p.changed.notify_all();
    }
    p.changed.wait(lock, [&] { return p.filled > p.taken || p.finished; });
    if (p.filled == p.taken) return Block{buffer_, 0, false, true};
    return p.blocks[p.taken++ % ReadAheadBlocks];
}

bool ReadAheadStream::Refill() {
    if (failed_ || atEnd_) return false;
    if (pipeline_) {
        current_ = TakeBackgroundBlock();
    } else {
        current_.data = buffer_;
        FillBlock(current_);
    }
    pos_ = 0;
    failed_ = current_.failed;
    atEnd_ = current_.end;
    bytesRead_ += current_.size;
    if (current_.size > 0) OnBlock(current_.data, current_.size);
    // A last block may hold data and the end mark together: its bytes are served first, and the
    // next Refill returns false.
    return current_.size > 0;
}

int ReadAheadStream::Read(void* buffer, int count) {
    auto* out = static_cast<unsigned char*>(buffer);
    int done = 0;
    while (done < count) {
        if (pos_ == current_.size && !Refill()) break;
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(count - done), current_.size - pos_);
        std::memcpy(out + done, current_.data + pos_, n);
        pos_ += n;
        done += static_cast<int>(n);
    }
    return done;
}

std::int32_t ReadAheadStream::TakeFullRequests(const void** data) {
    if (pos_ == current_.size && !Refill()) return 0;
    // With two and a half requests left, two are handed out and the half stays for Read, so a
    // result of 0 need not mean the end.
    const std::size_t whole = (current_.size - pos_) / CrcRequestSize * CrcRequestSize;
    *data = current_.data + pos_;
    pos_ += whole;
    return static_cast<std::int32_t>(whole);
}

}  // namespace vz
