#pragma once
// A byte stream over a file that reads ahead in large blocks and serves the small requests of
// StreamCrc from its buffer. Each block is shown to OnBlock as soon as it is read, while it is
// still in the cache.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "checksum/Crc32Unit.h"
#include "checksum/DigestTypes.h"

namespace vz {

constexpr std::size_t ReadAheadBlockSize = 256 * 1024;

struct ReadAheadBuffer {
    unsigned char* data = nullptr;
    std::size_t size = 0;
};
// One buffer of ReadAheadBlockSize per thread, reused for every file: no allocation per file.
ReadAheadBuffer& ThreadReadAheadBuffer();

class ReadAheadStream : public ByteStream {
public:
    ReadAheadStream(ReadFunction read, const ReadAheadBuffer& buffer)
        : read_(std::move(read)), buffer_(buffer.data), capacity_(buffer.size) {}

    int Read(void* buffer, int count) override;
    std::int32_t TakeFullRequests(const void** data) override;

    bool Failed() const { return failed_; }
    std::uint64_t BytesRead() const { return bytesRead_; }

protected:
    virtual void OnBlock(const unsigned char* data, std::size_t size) {
        (void)data;
        (void)size;
    }

private:
    bool Refill();  // false at the end or after an error

    ReadFunction read_;
    unsigned char* buffer_;
    std::size_t capacity_;
    std::size_t pos_ = 0, end_ = 0;
    std::uint64_t bytesRead_ = 0;
    bool failed_ = false, atEnd_ = false;
};

}  // namespace vz
