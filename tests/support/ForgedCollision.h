#pragma once
// Two different byte strings of one length that share their CRC-32 and their XXH3-64 and
// XXH3-128 (under the public default secret), as a forger would make them.
//
// How: in XXH3's accumulation a lane adds (d ^ k).lo32 * (d ^ k).hi32 to its own accumulator
// and d itself to its neighbour's. A lane whose low half equals the key's adds zero to its own,
// whatever its high half. So in one block, raising lane L of stripe s by 1 << 32 and lowering
// lane L of stripe s + 1 by as much leaves every accumulator as it was: a "move". Each move
// flips bit 32 of those two lanes (their high halves are set even and odd, so no carry runs),
// and CRC-32 is linear: among a few dozen moves some set flips no CRC bit; the two strings
// differ by those moves.
#define XXH_INLINE_ALL
#include <xxhash.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vz::test {

inline std::uint64_t ReadLane(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;  // little-endian machines only, as the tests run
}

inline std::uint32_t CrcOf(const std::string& s) {
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// `size` bytes (more than 240, a multiple of 1024), the moves in 1024-byte block `block`,
// which must not be the last.
inline std::pair<std::string, std::string> ForgedCollision(std::size_t size, std::size_t block) {
    std::string a(size, '\0');
    for (std::size_t k = 0; k < size; ++k) a[k] = static_cast<char>((k * 2654435761u) >> 13);
    // A lane of stripe `stripe` whose low half is its key's, its high half even or odd.
    const auto setLane = [&a, block](std::size_t stripe, std::size_t lane, bool odd) {
        const std::size_t offset = block * 1024 + stripe * 64 + lane * 8;
        const std::uint64_t key = ReadLane(XXH3_kSecret + stripe * 8 + lane * 8);
        const std::uint64_t high = ((offset * 40503u) & 0xfffffffeu) | (odd ? 1u : 0u);
        const std::uint64_t value = (high << 32) | (key & 0xffffffffu);
        std::memcpy(&a[offset], &value, 8);
        return offset;
    };
    std::vector<std::pair<std::size_t, std::size_t>> moves;  // offsets of the two lanes
    for (std::size_t stripe = 0; stripe + 1 < 15; stripe += 2) {
        for (std::size_t lane = 0; lane < 8; ++lane)
            moves.emplace_back(setLane(stripe, lane, false), setLane(stripe + 1, lane, true));
    }
    const auto flip = [](std::string& s, const std::pair<std::size_t, std::size_t>& move) {
        s[move.first + 4] ^= 1;  // bit 32: the lowest bit of the high half
        s[move.second + 4] ^= 1;
    };
    // Each move's change of the CRC; elimination over GF(2) finds moves whose changes cancel.
    const std::uint32_t base = CrcOf(a);
    std::vector<std::uint32_t> basis(32, 0);
    std::vector<std::vector<bool>> madeOf(32);
    for (std::size_t m = 0; m < moves.size(); ++m) {
        std::string moved = a;
        flip(moved, moves[m]);
        std::uint32_t change = CrcOf(moved) ^ base;
        std::vector<bool> which(moves.size(), false);
        which[m] = true;
        for (int bit = 31; bit >= 0 && change != 0; --bit) {
            if ((change >> bit & 1u) == 0) continue;
            if (basis[static_cast<std::size_t>(bit)] == 0) {
                basis[static_cast<std::size_t>(bit)] = change;
                madeOf[static_cast<std::size_t>(bit)] = which;
                change = ~0u;  // kept: not a cancelling set
                break;
            }
            change ^= basis[static_cast<std::size_t>(bit)];
            for (std::size_t k = 0; k < which.size(); ++k)
                which[k] = which[k] != madeOf[static_cast<std::size_t>(bit)][k];
        }
        if (change != 0) continue;
        std::string b = a;
        for (std::size_t k = 0; k < moves.size(); ++k) {
            if (which[k]) flip(b, moves[k]);
        }
        return {a, b};
    }
    return {a, a};  // not reached: 56 moves against 32 CRC bits
}

}  // namespace vz::test
