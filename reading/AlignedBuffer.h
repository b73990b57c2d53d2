#pragma once
// Memory that file contents are read into. The kernel copies from the page cache at full
// speed only into a destination that starts on a cache line: a heap block 16 bytes past one
// made reading two copies side by side take 3.5 times the system time (256 KiB reads, AMD
// EPYC), so such a buffer starts on a page.
#include <cstddef>
#include <cstdlib>
#include <memory>

namespace vz {

constexpr std::size_t ReadBufferAlignment = 4096;

class AlignedBuffer {
public:
    AlignedBuffer() = default;
    explicit AlignedBuffer(std::size_t size) { Reserve(size); }

    // At least `size` bytes; what it held is lost when it grows. Throws std::bad_alloc.
    unsigned char* Reserve(std::size_t size);
    unsigned char* Data() const { return data_.get(); }  // none before a Reserve

private:
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, Free> data_;
    std::size_t size_ = 0;
};

}  // namespace vz
