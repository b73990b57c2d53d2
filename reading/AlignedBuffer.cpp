/*
 * Hands out page-aligned memory that is reused while it is large enough.
 */
#include "reading/AlignedBuffer.h"

#include <algorithm>
#include <new>

namespace vz {

unsigned char* AlignedBuffer::Reserve(std::size_t size) {
    // Later calls compare with the rounded size: after Reserve(5000) got 8192 bytes, Reserve(8000)
    // keeps the same block.
    if (size <= size_ && data_) return data_.get();
    // aligned_alloc wants a whole number of alignments.
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + ReadBufferAlignment - 1) /
                                ReadBufferAlignment * ReadBufferAlignment;
    data_.reset(static_cast<unsigned char*>(std::aligned_alloc(ReadBufferAlignment, rounded)));
    size_ = data_ ? rounded : 0;
    if (!data_) throw std::bad_alloc();
    return data_.get();
}

}  // namespace vz
