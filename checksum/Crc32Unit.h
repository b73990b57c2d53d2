#pragma once
// CRC-32 arithmetic: the standard reflected CRC of zlib and ZIP (polynomial 0xEDB88320), over
// buffers and byte streams, and the joining of registers worked out apart. How it works:
// Crc32Unit.cpp. The CRC of a file is FileCrc32, beside the file digest.
#include <cstdint>

namespace vz {

extern std::uint32_t CrcTable[256];  // filled before main() by InitCrcTable, read-only after
constexpr std::uint32_t CrcInitial = 0xFFFFFFFFu;
constexpr int CrcRequestSize = 2048;

// Source of bytes for StreamCrc. Read returns the bytes delivered; a failure counts as 0.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    virtual int Read(void* buffer, int count) = 0;
    // A buffered stream may hand over bytes it already holds, as long as each whole
    // CrcRequestSize piece of them is what a Read of CrcRequestSize would have delivered.
    // Returns a multiple of CrcRequestSize (0: use Read).
    virtual std::int32_t TakeFullRequests(const void** data) {
        (void)data;
        return 0;
    }
};

void InitCrcTable();
std::uint32_t UpdateCrc(const void* bytes, std::int32_t count, std::uint32_t crc);
std::uint32_t StreamCrc(ByteStream& stream, std::uint32_t crc);

// The register after `byteCount` more zero bytes. It joins pieces checksummed apart:
// UpdateCrc(A then B, r) == ShiftCrc(UpdateCrc(A, r), size of B) ^ UpdateCrc(B, 0).
std::uint32_t ShiftCrc(std::uint32_t crc, std::uint64_t byteCount);
// ShiftCrc by one count, worked out once for many registers.
class CrcShift {
public:
    explicit CrcShift(std::uint64_t byteCount);
    std::uint32_t operator()(std::uint32_t crc) const;

private:
    std::uint32_t factor_;  // x^(8·byteCount) mod P
};

// The table-driven method UpdateCrc falls back to on CPUs without carry-less multiply.
std::uint32_t UpdateCrcPortable(const void* bytes, std::int32_t count, std::uint32_t crc);

}  // namespace vz
