// The folding kernels for x86 CPUs with carry-less multiply (how folding works: Crc32Fold.cpp):
// one fold loop, written once over the vector width, and one entry point per instruction set.
// Each entry point carries its own target attribute, so the file builds for any x86-64 and
// runs only where the CPU check said.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "checksum/Crc32Fold.h"

#define VZ_TARGET_PCLMUL __attribute__((target("pclmul,sse4.1")))
#define VZ_TARGET_AVX2 __attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1")))
#define VZ_TARGET_AVX512 __attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1")))
#define VZ_INLINE inline __attribute__((always_inline))

namespace vz {

namespace {

constexpr long long Signed(std::uint64_t v) {
    return static_cast<long long>(v);
}

// The multipliers for a fold over `Bits`, worked out while compiling.
template <unsigned Bits>
VZ_TARGET_PCLMUL VZ_INLINE __m128i Constant128() {
    constexpr FoldConstant k = FoldBy(Bits);
    return _mm_set_epi64x(Signed(k.high), Signed(k.low));
}

VZ_TARGET_PCLMUL VZ_INLINE __m128i Fold128(__m128i x, __m128i k, __m128i data) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), data);
}

// Folds the rest 16 bytes at a time, then lets the table reduce the last lane and the tail:
// the lane's 16 bytes, taken from a zero register, are congruent to everything before them.
VZ_TARGET_PCLMUL std::uint32_t FinishFrom128(__m128i x, const unsigned char* p, std::size_t n) {
    const __m128i fold16 = Constant128<128>();
    for (; n >= 16; p += 16, n -= 16)
        x = Fold128(x, fold16, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    alignas(16) unsigned char lane[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), x);
    return TableDrivenCrc(p, n, TableDrivenCrc(lane, sizeof lane, 0));
}

// What the fold loop needs of one vector width: a vector of 128-bit lanes, loading, folding,
// the multipliers broadcast to every lane, the register placed in the lowest four bytes, and
// the lanes folded onto the last one.
struct Width128 {
    using Vector = __m128i;
    static constexpr std::size_t Bytes = 16;

    VZ_TARGET_PCLMUL inline static Vector Load(const unsigned char* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    VZ_TARGET_PCLMUL inline static Vector Fold(Vector x, Vector k, Vector data) {
        return Fold128(x, k, data);
    }
    template <unsigned Bits>
    VZ_TARGET_PCLMUL inline static Vector Constant() {
        return Constant128<Bits>();
    }
    VZ_TARGET_PCLMUL inline static Vector AddRegister(Vector x, std::uint32_t crc) {
        return _mm_xor_si128(x, _mm_cvtsi32_si128(static_cast<int>(crc)));
    }
    VZ_TARGET_PCLMUL inline static __m128i ToLastLane(Vector x) { return x; }
};

struct Width256 {
    using Vector = __m256i;
    static constexpr std::size_t Bytes = 32;

    VZ_TARGET_AVX2 inline static Vector Load(const unsigned char* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    VZ_TARGET_AVX2 inline static Vector Fold(Vector x, Vector k, Vector data) {
        return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00),
                                                 _mm256_clmulepi64_epi128(x, k, 0x11)),
                                data);
    }
    template <unsigned Bits>
    VZ_TARGET_AVX2 inline static Vector Constant() {
        return _mm256_broadcastsi128_si256(Constant128<Bits>());
    }
    VZ_TARGET_AVX2 inline static Vector AddRegister(Vector x, std::uint32_t crc) {
        return _mm256_xor_si256(x,
                                _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
    }
    // The earlier 128-bit lane moves down onto the later one.
    VZ_TARGET_AVX2 inline static __m128i ToLastLane(Vector x) {
        return Fold128(_mm256_castsi256_si128(x), Constant128<128>(),
                       _mm256_extracti128_si256(x, 1));
    }
};

struct Width512 {
    using Vector = __m512i;
    static constexpr std::size_t Bytes = 64;

    VZ_TARGET_AVX512 inline static Vector Load(const unsigned char* p) {
        return _mm512_loadu_si512(p);
    }
    VZ_TARGET_AVX512 inline static Vector Fold(Vector x, Vector k, Vector data) {
        return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00),
                                         _mm512_clmulepi64_epi128(x, k, 0x11), data, 0x96);
    }
    template <unsigned Bits>
    VZ_TARGET_AVX512 inline static Vector Constant() {
        return _mm512_maskz_broadcast_i32x4(0xFFFF, Constant128<Bits>());
    }
    VZ_TARGET_AVX512 inline static Vector AddRegister(Vector x, std::uint32_t crc) {
        return _mm512_xor_si512(x,
                                _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
    }
    // The four 128-bit lanes, each moved down onto the last one and added there.
    VZ_TARGET_AVX512 inline static __m128i ToLastLane(Vector x) {
        constexpr FoldConstant by384 = FoldBy(384), by256 = FoldBy(256), by128 = FoldBy(128);
        const __m512i k =
            _mm512_set_epi64(0, 0, Signed(by128.high), Signed(by128.low), Signed(by256.high),
                             Signed(by256.low), Signed(by384.high), Signed(by384.low));
        const __m512i moved = _mm512_xor_si512(_mm512_clmulepi64_epi128(x, k, 0x00),
                                               _mm512_clmulepi64_epi128(x, k, 0x11));
        const __m128i lane0 = _mm512_maskz_extracti32x4_epi32(0xF, moved, 0);
        const __m128i lane1 = _mm512_maskz_extracti32x4_epi32(0xF, moved, 1);
        const __m128i lane2 = _mm512_maskz_extracti32x4_epi32(0xF, moved, 2);
        const __m128i last = _mm512_maskz_extracti32x4_epi32(0xF, x, 3);
        return _mm_xor_si128(_mm_ternarylogic_epi64(lane0, lane1, lane2, 0x96), last);
    }
};

constexpr std::size_t Lanes = 8;

// A target attribute cannot depend on a template parameter, so the loop has none: it is forced
// inline into each entry point and compiled there for that entry's instruction set, and the
// width's helpers, inline without forcing, are inlined after it. The ABI warning is for calls
// in the loop's own body, which is never compiled on its own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Eight vectors of the message carried side by side, each folded over all eight in every
// step; then folded onto one vector, that vector onto its last lane, and the table finishes.
// Needs at least 8 vectors of input.
template <class W>
VZ_INLINE std::uint32_t FoldLoop(const unsigned char* p, std::size_t n, std::uint32_t crc) {
    constexpr std::size_t Stride = W::Bytes * Lanes;
    const typename W::Vector foldStride = W::template Constant<Stride * 8>();
    const typename W::Vector foldOne = W::template Constant<W::Bytes * 8>();
    typename W::Vector x[Lanes];
#pragma GCC unroll 8
    for (std::size_t i = 0; i < Lanes; ++i) x[i] = W::Load(p + W::Bytes * i);
    x[0] = W::AddRegister(x[0], crc);
    for (p += Stride, n -= Stride; n >= Stride; p += Stride, n -= Stride) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < Lanes; ++i)
            x[i] = W::Fold(x[i], foldStride, W::Load(p + W::Bytes * i));
    }
    typename W::Vector acc = x[0];
#pragma GCC unroll 8
    for (std::size_t i = 1; i < Lanes; ++i) acc = W::Fold(acc, foldOne, x[i]);
    for (; n >= W::Bytes; p += W::Bytes, n -= W::Bytes) acc = W::Fold(acc, foldOne, W::Load(p));
    return FinishFrom128(W::ToLastLane(acc), p, n);
}
#pragma GCC diagnostic pop

}  // namespace

VZ_TARGET_PCLMUL std::uint32_t UpdatePclmul(const unsigned char* p, std::size_t n,
                                            std::uint32_t crc) {
    if (n < Width128::Bytes * Lanes) return TableDrivenCrc(p, n, crc);
    return FoldLoop<Width128>(p, n, crc);
}

// Inputs under two strides go to the 128-bit loop.
VZ_TARGET_AVX2 std::uint32_t UpdateVpclmulAvx2(const unsigned char* p, std::size_t n,
                                               std::uint32_t crc) {
    if (n < 2 * Width256::Bytes * Lanes) return UpdatePclmul(p, n, crc);
    return FoldLoop<Width256>(p, n, crc);
}

VZ_TARGET_AVX512 std::uint32_t UpdateVpclmulAvx512(const unsigned char* p, std::size_t n,
                                                   std::uint32_t crc) {
    if (n < 2 * Width512::Bytes * Lanes) return UpdatePclmul(p, n, crc);
    return FoldLoop<Width512>(p, n, crc);
}

}  // namespace vz

#endif
