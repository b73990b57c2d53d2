// The folding methods for x86 CPUs with carry-less multiply. Each function carries its own
// target attribute, so the file builds for any x86-64 and runs only where the CPU check said.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "search/Crc32Fold.h"

// These intrinsics compile only in a function whose target has their instructions. The two wider
// targets name pclmul and sse4.1 again because their functions use the 128-bit helpers too.
#define VZ_TARGET_PCLMUL __attribute__((target("pclmul,sse4.1")))
#define VZ_TARGET_AVX2 __attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1")))
#define VZ_TARGET_AVX512 __attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1")))

namespace vz {

namespace {

// The multipliers for a fold over `Bits`, worked out while compiling.
template <unsigned Bits>
__m128i Constant128() {
    constexpr FoldConstant k = FoldBy(Bits);
    // _mm_set_epi64x takes the high half first, so k.low ends up in the low half, where selector
    // 0x00 of the multiply finds it.
    return _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
}

// Carries x forward over the distance k was made for and adds the data found there; the sum has
// the same CRC remainder as the two apart. Selector 0x00 multiplies the two low halves, 0x11 the
// two high ones, and XOR is the addition.
VZ_TARGET_PCLMUL inline __m128i Fold128(__m128i x, __m128i k, __m128i data) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), data);
}

VZ_TARGET_PCLMUL inline __m128i Load128(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Folds the rest 16 bytes at a time, then lets the table reduce the last lane and the tail:
// the lane's 16 bytes, taken from a zero register, are congruent to everything before them.
VZ_TARGET_PCLMUL std::uint32_t FinishFrom128(__m128i x, const unsigned char* p, std::size_t n) {
    const __m128i fold16 = Constant128<128>();
    for (; n >= 16; p += 16, n -= 16) x = Fold128(x, fold16, Load128(p));
    alignas(16) unsigned char lane[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), x);
    // The lane goes first, from register 0 because the incoming CRC is already folded into it; the
    // result is the register the tail starts from.
    return TableDrivenCrc(p, n, TableDrivenCrc(lane, sizeof lane, 0));
}

}  // namespace

// Eight lanes of 16 bytes each run their own chain of folds, so the CPU can overlap multiplies
// that would otherwise wait for each other. Of 300 bytes, 128 fill the lanes, 128 are folded onto
// them, and FinishFrom128 gets the merged lane with 44 left: two folds of 16 and 12 bytes for the
// table.
VZ_TARGET_PCLMUL std::uint32_t UpdatePclmul(const unsigned char* p, std::size_t n,
                                            std::uint32_t crc) {
    constexpr std::size_t Lanes = 8, Stride = 16 * Lanes;
    if (n < Stride) return TableDrivenCrc(p, n, crc);
    const __m128i foldStride = Constant128<Stride * 8>();
    const __m128i fold16 = Constant128<128>();
    __m128i x[Lanes];
#pragma GCC unroll 8
    for (std::size_t i = 0; i < Lanes; ++i) x[i] = Load128(p + 16 * i);
    // A starting register acts like an XOR into the first four bytes of the data, so from here on
    // the register counts as zero.
    x[0] = _mm_xor_si128(x[0], _mm_cvtsi32_si128(static_cast<int>(crc)));
    // Each lane meets the bytes one stride further on, hence a constant for 128 * 8 = 1024 bits.
    for (p += Stride, n -= Stride; n >= Stride; p += Stride, n -= Stride) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < Lanes; ++i)
            x[i] = Fold128(x[i], foldStride, Load128(p + 16 * i));
    }
    __m128i acc = x[0];
#pragma GCC unroll 8
    // Lane i - 1 lies 16 bytes before lane i, so the lanes must be merged in this order.
    for (std::size_t i = 1; i < Lanes; ++i) acc = Fold128(acc, fold16, x[i]);
    return FinishFrom128(acc, p, n);
}

namespace {

VZ_TARGET_AVX2 inline __m256i Fold256(__m256i x, __m256i k, __m256i data) {
    return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00),
                                             _mm256_clmulepi64_epi128(x, k, 0x11)),
                            data);
}

VZ_TARGET_AVX2 inline __m256i Load256(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

template <unsigned Bits>
VZ_TARGET_AVX2 inline __m256i Constant256() {
    return _mm256_broadcastsi128_si256(Constant128<Bits>());
}

}  // namespace

// The same scheme with 32-byte registers and a stride of 256. Of 600 bytes, 256 are loaded, 256
// folded on and two rounds of 32 follow; the 24 left go to FinishFrom128.
VZ_TARGET_AVX2 std::uint32_t UpdateVpclmulAvx2(const unsigned char* p, std::size_t n,
                                               std::uint32_t crc) {
    constexpr std::size_t Lanes = 8, Stride = 32 * Lanes;
    if (n < 2 * Stride) return UpdatePclmul(p, n, crc);
    const __m256i foldStride = Constant256<Stride * 8>();
    const __m256i fold32 = Constant256<256>();
    __m256i x[Lanes];
#pragma GCC unroll 8
    for (std::size_t i = 0; i < Lanes; ++i) x[i] = Load256(p + 32 * i);
    // The zext form clears the upper lane; a plain cast would leave it undefined and could spoil
    // the XOR.
    x[0] = _mm256_xor_si256(x[0], _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
    for (p += Stride, n -= Stride; n >= Stride; p += Stride, n -= Stride) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < Lanes; ++i)
            x[i] = Fold256(x[i], foldStride, Load256(p + 32 * i));
    }
    __m256i acc = x[0];
#pragma GCC unroll 8
    for (std::size_t i = 1; i < Lanes; ++i) acc = Fold256(acc, fold32, x[i]);
    for (; n >= 32; p += 32, n -= 32) acc = Fold256(acc, fold32, Load256(p));
    // The earlier 128-bit lane moves down onto the later one.
    const __m128i first = _mm256_castsi256_si128(acc), second = _mm256_extracti128_si256(acc, 1);
    return FinishFrom128(Fold128(first, Constant128<128>(), second), p, n);
}

namespace {

VZ_TARGET_AVX512 inline __m512i Fold512(__m512i x, __m512i k, __m512i data) {
    // 0x96 is the truth table of a three-way XOR.
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00),
                                     _mm512_clmulepi64_epi128(x, k, 0x11), data, 0x96);
}

VZ_TARGET_AVX512 inline __m512i Load512(const unsigned char* p) {
    return _mm512_loadu_si512(p);
}

template <unsigned Bits>
VZ_TARGET_AVX512 inline __m512i Constant512() {
    // The mask has all sixteen bits set, so every 32-bit element is kept.
    return _mm512_maskz_broadcast_i32x4(0xFFFF, Constant128<Bits>());
}

// The four 128-bit lanes of x, each moved down onto the last one and added there.
VZ_TARGET_AVX512 inline __m128i FoldLanesToLast(__m512i x) {
    constexpr FoldConstant by384 = FoldBy(384), by256 = FoldBy(256), by128 = FoldBy(128);
    // The arguments run from the highest element down: lane 0 gets the constants for 384 bits,
    // lane 1 for 256 and lane 2 for 128. The zeros blank lane 3, which is already in place and is
    // taken from x instead.
    const __m512i k = _mm512_set_epi64(
        0, 0, static_cast<long long>(by128.high), static_cast<long long>(by128.low),
        static_cast<long long>(by256.high), static_cast<long long>(by256.low),
        static_cast<long long>(by384.high), static_cast<long long>(by384.low));
    const __m512i moved = _mm512_xor_si512(_mm512_clmulepi64_epi128(x, k, 0x00),
                                           _mm512_clmulepi64_epi128(x, k, 0x11));
    const __m128i lane0 = _mm512_maskz_extracti32x4_epi32(0xF, moved, 0);
    const __m128i lane1 = _mm512_maskz_extracti32x4_epi32(0xF, moved, 1);
    const __m128i lane2 = _mm512_maskz_extracti32x4_epi32(0xF, moved, 2);
    const __m128i last = _mm512_maskz_extracti32x4_epi32(0xF, x, 3);
    return _mm_xor_si128(_mm_ternarylogic_epi64(lane0, lane1, lane2, 0x96), last);
}

}  // namespace

// Here the stride is 512. Of 1100 bytes, 512 are loaded, 512 folded on and 64 taken by one more
// round, which leaves 12 for the table.
VZ_TARGET_AVX512 std::uint32_t UpdateVpclmulAvx512(const unsigned char* p, std::size_t n,
                                                   std::uint32_t crc) {
    constexpr std::size_t Lanes = 8, Stride = 64 * Lanes;
    if (n < 2 * Stride) return UpdatePclmul(p, n, crc);
    const __m512i foldStride = Constant512<Stride * 8>();
    const __m512i fold64 = Constant512<512>();
    __m512i x[Lanes];
#pragma GCC unroll 8
    for (std::size_t i = 0; i < Lanes; ++i) x[i] = Load512(p + 64 * i);
    x[0] = _mm512_xor_si512(x[0], _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
    for (p += Stride, n -= Stride; n >= Stride; p += Stride, n -= Stride) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < Lanes; ++i)
            x[i] = Fold512(x[i], foldStride, Load512(p + 64 * i));
    }
    __m512i acc = x[0];
#pragma GCC unroll 8
    for (std::size_t i = 1; i < Lanes; ++i) acc = Fold512(acc, fold64, x[i]);
    for (; n >= 64; p += 64, n -= 64) acc = Fold512(acc, fold64, Load512(p));
    return FinishFrom128(FoldLanesToLast(acc), p, n);
}

}  // namespace vz

#endif
