// How CRC-32 works
//
// Read the message as a polynomial M(x) over GF(2): coefficients are bits, adding is XOR.
// The first bit of the message is the lowest bit of its first byte, and it carries the highest
// power. The CRC is the remainder of M(x)·x^32 divided by
//
//     P(x) = x^32 + x^26 + x^23 + x^22 + x^16 + x^12 + x^11 + x^10 + x^8 + x^7 + x^5 + x^4
//            + x^2 + x + 1,
//
// with the first 32 bits of the message and the 32 bits of the remainder complemented, so that
// leading and trailing zero bytes change the result. The 32-bit register holds the remainder of
// what has been read so far, reflected: bit 0 holds x^31, a shift right multiplies by x, and P
// without its x^32 term reads 0xEDB88320. The slow reference, one bit at a time:
//
//     crc = 0xFFFFFFFF;
//     for each byte b:  crc ^= b;  8 times: crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320 : 0);
//     return ~crc;
//
// The eight steps for one byte depend only on the low byte of crc ^ b, so CrcTable holds
// their effect for each of its 256 values: crc = CrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8).
// Slicing by 8 takes eight bytes per step: a byte followed by k more bytes has the effect of
// its table entry carried over k zero bytes (SliceTable[k]), so the eight lookups are
// independent instead of a chain.
//
// A register carried over n zero bytes is multiplied by x^(8n) mod P. ShiftCrc does that in
// O(log n) multiplies, by squaring, and it joins pieces checksummed apart:
// crc(A then B) = crc(A)·x^(8·|B|) + crc(B, from a zero register).
//
// On CPUs with carry-less multiply, folding reaches the same remainder many times faster
// (Crc32Fold.cpp); the fastest kernel this CPU runs is picked once, before main().

#include "checksum/Crc32Unit.h"

#include <cstring>

#include "checksum/Crc32Fold.h"

namespace vz {

std::uint32_t CrcTable[256];

namespace {

constexpr std::uint32_t ReflectedPolynomial = 0xEDB88320u;

// SliceTable[k][b]: the register change of byte b followed by k zero bytes, so eight bytes
// are taken in one step of eight independent lookups. Row 0 is CrcTable itself.
std::uint32_t SliceTable[8][256];

void BuildSliceTables() {
    std::memcpy(SliceTable[0], CrcTable, sizeof CrcTable);
    for (int k = 1; k < 8; ++k)
        for (int b = 0; b < 256; ++b) {
            const std::uint32_t prev = SliceTable[k - 1][b];
            SliceTable[k][b] = (prev >> 8) ^ CrcTable[prev & 0xFF];
        }
}

std::uint32_t UpdateBytewise(const unsigned char* p, std::size_t n, std::uint32_t crc) {
    while (n--) crc = CrcTable[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::uint32_t Load32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t UpdateSliceBy8(const unsigned char* p, std::size_t n, std::uint32_t crc) {
    const auto& t = SliceTable;
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t lo = Load32(p) ^ crc;
        const std::uint32_t hi = Load32(p + 4);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    return UpdateBytewise(p, n, crc);
}

std::uint32_t UpdateTableDriven(const unsigned char* p, std::size_t n, std::uint32_t crc) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return UpdateSliceBy8(p, n, crc);
#else
    return UpdateBytewise(p, n, crc);
#endif
}

// a·b mod P, reflected: bit 31 holds x^0 and a shift right multiplies by x.
std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t term = 0x80000000u; term != 0; term >>= 1) {
        if (a & term) product ^= b;
        b = (b >> 1) ^ ((b & 1) ? ReflectedPolynomial : 0);
    }
    return product;
}

CrcUpdateFunction FastestUpdate() {
    if (const CrcUpdateFunction folded = SelectFoldedUpdate()) return folded;
    return UpdateTableDriven;
}

CrcUpdateFunction updateImpl = UpdateTableDriven;

// Unit start-up: the tables and the method are settled before main() and never change.
struct CrcUnitStartup {
    CrcUnitStartup() {
        InitCrcTable();
        BuildSliceTables();
        updateImpl = FastestUpdate();
    }
} crcUnitStartup;

}  // namespace

void InitCrcTable() {
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ ReflectedPolynomial : c >> 1;
        CrcTable[n] = c;
    }
}

std::uint32_t TableDrivenCrc(const unsigned char* p, std::size_t n, std::uint32_t crc) {
    return UpdateTableDriven(p, n, crc);
}

std::uint32_t UpdateCrc(const void* bytes, std::int32_t count, std::uint32_t crc) {
    if (count <= 0) return crc;
    return updateImpl(static_cast<const unsigned char*>(bytes), static_cast<std::size_t>(count),
                      crc);
}

std::uint32_t UpdateCrcPortable(const void* bytes, std::int32_t count, std::uint32_t crc) {
    if (count <= 0) return crc;
    return UpdateTableDriven(static_cast<const unsigned char*>(bytes),
                             static_cast<std::size_t>(count), crc);
}

CrcShift::CrcShift(std::uint64_t byteCount) : factor_(0x80000000u) {  // x^0
    for (std::uint32_t square = 0x00800000u;                          // x^8, x^16, x^32...
         byteCount != 0; byteCount >>= 1, square = MultiplyModP(square, square))
        if (byteCount & 1) factor_ = MultiplyModP(factor_, square);
}

std::uint32_t CrcShift::operator()(std::uint32_t crc) const {
    return MultiplyModP(crc, factor_);
}

std::uint32_t ShiftCrc(std::uint32_t crc, std::uint64_t byteCount) {
    return CrcShift(byteCount)(crc);
}

std::uint32_t StreamCrc(ByteStream& stream, std::uint32_t crc) {
    unsigned char buffer[CrcRequestSize];
    for (;;) {
        const void* held = nullptr;
        if (const std::int32_t taken = stream.TakeFullRequests(&held)) {
            crc = UpdateCrc(held, taken, crc);
            continue;
        }
        int n = stream.Read(buffer, CrcRequestSize);
        if (n < 0) n = 0;
        crc = UpdateCrc(buffer, n, crc);
        if (n != CrcRequestSize) return crc;
    }
}

}  // namespace vz
