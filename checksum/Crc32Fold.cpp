// How the folding works.
//
// A CRC-32 is the remainder of the message M(x), times x^32, divided by P(x), over GF(2):
// polynomials whose coefficients are bits, added by XOR. Only the remainder matters, so any
// piece of the message may be replaced by anything congruent to it modulo P, as long as it
// keeps its place. Take a 128-bit lane A of the message that is followed by D more bits: its
// share of the result is A(x)·x^D. Split A into its halves, A = H·x^64 + L; then
//
//     A·x^D = H·x^(D+64) + L·x^D ≡ H·(x^(D+64) mod P) + L·(x^D mod P)     (mod P)
//
// Both products are carry-less 64x32-bit multiplies (one PCLMULQDQ each) and their sum has
// fewer than 128 bits: a lane that already sits where the lane D bits further on sits, and is
// simply XORed into it. So several lanes of the message are carried along side by side, each
// folded forward over the width of all of them in every step, with no dependency between them
// but their own; at the end the lanes are folded onto the last one, and the table finishes:
// the final 16 bytes, run from a zero register, are congruent to everything before them.
//
// CRC-32 is bit-reflected: the first bit of the message is the lowest bit of the first byte,
// so a 64-bit half read from memory holds the coefficient of its highest power in bit 0, and
// the multipliers are bit-reversed to match. A reflected 64x64-bit product comes out one place
// short, as if multiplied by x^-1, hence the multipliers x^(D+63) and x^(D-1) in FoldBy().
// The starting register is XORed into the first four bytes, where it belongs (it stands for
// the message so far, followed by these bytes).

#include "checksum/Crc32Fold.h"

namespace vz {

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool HasPclmul() {
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}
bool HasVpclmulAvx2() {
    return HasPclmul() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
}
bool HasVpclmulAvx512() {
    return HasVpclmulAvx2() && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512vl");
}
#endif

}  // namespace

const std::vector<FoldedMethod>& FoldedMethods() {
    static const std::vector<FoldedMethod> methods {
#if defined(__x86_64__) || defined(__i386__)
        {"vpclmul-avx512", UpdateVpclmulAvx512, HasVpclmulAvx512},
            {"vpclmul-avx2", UpdateVpclmulAvx2, HasVpclmulAvx2},
            {"pclmul", UpdatePclmul, HasPclmul},
#endif
    };
    return methods;
}

CrcUpdateFunction SelectFoldedUpdate() {
    for (const FoldedMethod& m : FoldedMethods())
        if (m.supported()) return m.update;
    return nullptr;
}

}  // namespace vz
