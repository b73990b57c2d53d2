#pragma once
// Inside the CRC unit: the carry-less-multiply methods and what they share with the rest.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vz {

using CrcUpdateFunction = std::uint32_t (*)(const unsigned char*, std::size_t, std::uint32_t);

struct FoldedMethod {
    const char* name;
    CrcUpdateFunction update;
    bool (*supported)();  // whether this CPU runs it
};

// Every folding method built for this machine's architecture, fastest first.
const std::vector<FoldedMethod>& FoldedMethods();

// The fastest folding method this CPU runs, or nullptr when it has none.
CrcUpdateFunction SelectFoldedUpdate();

// Table-driven update, for the bytes that folding leaves over.
std::uint32_t TableDrivenCrc(const unsigned char* p, std::size_t n, std::uint32_t crc);

// The two multipliers that move a 128-bit lane `bits` further down the message (see
// Crc32Fold.cpp): `low` for the lane's low 64-bit half, `high` for its high half.
struct FoldConstant {
    std::uint64_t low, high;
};

constexpr std::uint64_t Reverse64(std::uint64_t v) {
    std::uint64_t r = 0;
    for (int i = 0; i < 64; ++i, v >>= 1) r = (r << 1) | (v & 1);
    return r;
}

// x^k mod P, P = x^32 + 0x04C11DB7, bit-reversed over 64 bits for a reflected multiply.
constexpr std::uint64_t ReflectedXPowerMod(unsigned k) {
    std::uint64_t r = 1;
    for (unsigned i = 0; i < k; ++i) {
        r <<= 1;
        if (r & 0x100000000u) r ^= 0x104C11DB7u;
    }
    return Reverse64(r);
}

constexpr FoldConstant FoldBy(unsigned bits) {
    return {ReflectedXPowerMod(bits + 63), ReflectedXPowerMod(bits - 1)};
}

std::uint32_t UpdatePclmul(const unsigned char* p, std::size_t n, std::uint32_t crc);
std::uint32_t UpdateVpclmulAvx512(const unsigned char* p, std::size_t n, std::uint32_t crc);
std::uint32_t UpdateVpclmulAvx2(const unsigned char* p, std::size_t n, std::uint32_t crc);

}  // namespace vz
