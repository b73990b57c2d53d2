/*
 * Computes 128-bit SipHash values of buffers in memory and holds the one key that KeyedHash uses
 * for the whole process. Input is absorbed as little-endian 64-bit words, closed by a word that
 * carries the leftover bytes and the length, so the result does not depend on the machine's byte
 * order. Hashes can be compared only if they were made under the same key and the same round
 * counts.
 */
#include "checksum/KeyedHash.h"

#include <sys/random.h>

#include <chrono>
#include <cstring>

namespace vz {

namespace {

// b must lie between 1 and 63, since a shift by 64 is undefined.
std::uint64_t Rotl(std::uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void Round() {
        v0 += v1;
        v1 = Rotl(v1, 13);
        v1 ^= v0;
        v0 = Rotl(v0, 32);
        v2 += v3;
        v3 = Rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = Rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = Rotl(v1, 17);
        v1 ^= v2;
        v2 = Rotl(v2, 32);
    }
    void Rounds(int count) {
        for (int k = 0; k < count; ++k) Round();
    }
    void Absorb(std::uint64_t m, int rounds) {
        v3 ^= m;
        Rounds(rounds);
        v0 ^= m;
    }
    std::uint64_t Sum() const { return v0 ^ v1 ^ v2 ^ v3; }
};

std::uint64_t LittleEndianWord(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

std::uint64_t LittleEndianTail(const unsigned char* p, std::size_t n) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < n; ++k) word |= std::uint64_t{p[k]} << (8 * k);
    return word;
}

// The key is drawn on the first call. The reference lets SetKeyedHashKey overwrite it, with no
// lock against threads that are hashing.
SipKey& ProcessKey() {
    static SipKey key = RandomSipKey();
    return key;
}

}  // namespace

SipKey RandomSipKey() {
    SipKey key;
    if (::getrandom(&key, sizeof key, 0) != static_cast<ssize_t>(sizeof key)) {
        // No entropy to be had: the clock is still unknown to whoever made the files.
        const auto now = static_cast<std::uint64_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count());
        key.k0 ^= now * 0x9e3779b97f4a7c15u;
        key.k1 ^= Rotl(now, 29) * 0xc2b2ae3d27d4eb4fu;
    }
    return key;
}

ContentHash SipHash128(const SipKey& key, const void* data, std::size_t size, SipRounds rounds) {
    const auto* p = static_cast<const unsigned char*>(data);
    SipState s{key.k0 ^ 0x736f6d6570736575u, key.k1 ^ 0x646f72616e646f6du ^ 0xee,
               key.k0 ^ 0x6c7967656e657261u, key.k1 ^ 0x7465646279746573u};
    const std::size_t whole = size - size % 8;
    for (std::size_t at = 0; at < whole; at += 8)
        s.Absorb(LittleEndianWord(p + at), rounds.compression);
    // At most 7 bytes are left over, so the top byte is free for the size modulo 256. For 11
    // bytes, one whole word is absorbed first, then bytes 8 to 10 fill bits 0 to 23 and 11 goes
    // into bits 56 to 63.
    s.Absorb(LittleEndianTail(p + whole, size % 8) | (std::uint64_t{size & 0xff} << 56),
             rounds.compression);
    ContentHash hash;
    s.v2 ^= 0xee;
    s.Rounds(rounds.finalization);
    hash.low = s.Sum();
    // The high half continues from the state that gave the low half, so the two cannot be computed
    // in the other order.
    s.v1 ^= 0xdd;
    s.Rounds(rounds.finalization);
    hash.high = s.Sum();
    return hash;
}

ContentHash KeyedHash(const void* data, std::size_t size) {
    return SipHash128(ProcessKey(), data, size, SipRounds{1, 3});
}

void SetKeyedHashKey(const SipKey& key) {
    ProcessKey() = key;
}

}  // namespace vz
