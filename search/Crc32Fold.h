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

// Every folding method built in, fastest first.
const std::vector<FoldedMethod>& FoldedMethods();

// The fastest folding method this CPU runs, or nullptr when it has none.
CrcUpdateFunction SelectFoldedUpdate();

// Table-driven update, for the bytes that folding leaves over.
std::uint32_t TableDrivenCrc(const unsigned char* p, std::size_t n, std::uint32_t crc);

}  // namespace vz
