#pragma once
// A 128-bit SipHash of a file's bytes under a key drawn at random once per process (or the
// one kept, as secret as the hashes, with the checksum cache). Two
// different contents share it only by chance (about 2^-128 for a pair), and nobody who made
// the files could know the key: it proves equal content where a public hash cannot, since
// files can be crafted to share any unkeyed hash. The files' hash uses SipHash-1-3, the
// rounds hash tables keyed against flooding use; it is twice as fast as SipHash-2-4.
#include <cstddef>
#include <cstdint>

#include "checksum/DigestTypes.h"

namespace vz {

struct SipKey {
    std::uint64_t k0 = 0, k1 = 0;
};

// Rounds per 8 bytes and at the end: SipHash-2-4 is {2, 4}.
struct SipRounds {
    int compression = 2, finalization = 4;
};

ContentHash SipHash128(const SipKey& key, const void* data, std::size_t size,
                       SipRounds rounds = SipRounds{});
ContentHash KeyedHash(const void* data, std::size_t size);  // under the process's key
SipKey RandomSipKey();
// Hashes kept between runs (the checksum cache) are made under a key kept with them. Set
// only while no file is being hashed: between scans.
void SetKeyedHashKey(const SipKey& key);

}  // namespace vz
