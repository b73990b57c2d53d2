/*
 * Supplies repeatable pseudo-random bytes and a fixture that writes them into its own TempTree,
 * which goes away with the test object.
 */
#pragma once
// Random file contents, and a scratch folder per test for them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/TempTree.h"

namespace vz::test {

// The standard fixes mt19937's sequence, so the same n and seed give the same bytes on each run;
// each draw supplies its low eight bits.
inline std::vector<unsigned char> RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes) b = static_cast<unsigned char>(rng());
    return bytes;
}

class ScratchFolderTest : public ::testing::Test {
protected:
    std::string WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) {
        tree_.File(name, std::string(bytes.begin(), bytes.end()));
        return Path(name);
    }
    std::string Path(const std::string& name) const { return tree_.Path(name); }
    const std::string& Folder() const { return tree_.Root(); }

private:
    TempTree tree_;
};

}  // namespace vz::test
