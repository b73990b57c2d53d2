#pragma once
// CRC-32 of a whole file: the standard reflected CRC of zlib and ZIP (polynomial 0xEDB88320).
#include <cstddef>
#include <cstdint>
#include <string>

namespace vz {

extern std::uint32_t CrcTable[256];  // filled before main() by InitCrcTable, read-only after
constexpr std::uint32_t CrcInitial = 0xFFFFFFFFu;
constexpr int CrcRequestSize = 2048;

// Source of bytes for StreamCrc. Read returns the bytes delivered; a failure counts as 0.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    virtual int Read(void* buffer, int count) = 0;
};

void InitCrcTable();
std::uint32_t UpdateCrc(const void* bytes, std::int32_t count, std::uint32_t crc);
std::uint32_t StreamCrc(ByteStream& stream, std::uint32_t crc);
// Throws FileOpenError when the file cannot be opened.
std::uint32_t FileCrc32(const std::string& name);

}  // namespace vz
