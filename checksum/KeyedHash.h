#pragma once
// A 128-bit SipHash-2-4 of a file's bytes under a key drawn at random once per process. Two
// different contents share it only by chance (about 2^-128 for a pair), and nobody who made
// the files could know the key: it proves equal content where a public hash cannot, since
// files can be crafted to share any unkeyed hash.
#include <cstddef>
#include <cstdint>

#include "checksum/DigestTypes.h"

namespace vz {

struct SipKey {
    std::uint64_t k0 = 0, k1 = 0;
};

ContentHash SipHash128(const SipKey& key, const void* data, std::size_t size);
ContentHash KeyedHash(const void* data, std::size_t size);  // under the process's key

}  // namespace vz
