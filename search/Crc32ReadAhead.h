#pragma once
// A byte stream over a file that reads ahead in large blocks and serves the small requests of
// StreamCrc from its buffer. Each block is shown to OnBlock as soon as it is taken, while it
// is still in the cache. A large file is read on the background thread, a few blocks ahead,
// while the caller works on the blocks already read.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "search/Crc32Unit.h"

namespace vz {

// Like read(2): bytes read, 0 at the end, -1 on an error.
using ReadFunction = std::function<std::ptrdiff_t(void* buffer, std::size_t count)>;

constexpr std::size_t ReadAheadBlockSize = 256 * 1024;
constexpr std::size_t ReadAheadBlocks = 4;  // in flight while a large file is read
// From this size on a file is read on the background thread.
constexpr std::int64_t BackgroundReadMinSize = 4 * ReadAheadBlockSize;

struct ReadAheadBuffer {
    unsigned char* data = nullptr;
    std::size_t size = 0;  // ReadAheadBlocks blocks
};
// One buffer per thread, reused for every file: no allocation per file.
ReadAheadBuffer& ThreadReadAheadBuffer();

class ReadAheadStream : public ByteStream {
public:
    // `sizeHint`: the file's size if known, to choose reading on the background thread.
    ReadAheadStream(ReadFunction read, const ReadAheadBuffer& buffer, std::int64_t sizeHint = 0);
    ~ReadAheadStream() override;
    ReadAheadStream(const ReadAheadStream&) = delete;
    ReadAheadStream& operator=(const ReadAheadStream&) = delete;

    int Read(void* buffer, int count) override;
    std::int32_t TakeFullRequests(const void** data) override;

    bool Failed() const { return failed_; }
    std::uint64_t BytesRead() const { return bytesRead_; }
    bool ReadInBackground() const { return pipeline_ != nullptr; }

protected:
    virtual void OnBlock(const unsigned char* data, std::size_t size) {
        (void)data;
        (void)size;
    }

private:
    struct Block {
        unsigned char* data;
        std::size_t size = 0;
        bool end = false, failed = false;
    };
    struct Pipeline;

    bool Refill();  // false at the end or after an error
    void FillBlock(Block& block) const;
    Block TakeBackgroundBlock();
    void ReadBlocksAhead();  // runs on the background thread
    unsigned char* BlockData(std::size_t index) const {
        return buffer_ + index * ReadAheadBlockSize;
    }

    ReadFunction read_;
    unsigned char* buffer_;
    std::unique_ptr<Pipeline> pipeline_;
    Block current_;
    std::size_t pos_ = 0;
    std::uint64_t bytesRead_ = 0;
    bool failed_ = false, atEnd_ = false;
};

}  // namespace vz
