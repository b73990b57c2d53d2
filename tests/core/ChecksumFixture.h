/*
 * Gives tests repeatable random bytes and files to put them in. The folder path ends in a slash,
 * so WriteFile and Path simply append the name.
 */
#pragma once
// A scratch folder per test, removed with everything in it afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vz::testing {

inline std::vector<unsigned char> RandomBytes(std::size_t n, std::uint32_t seed) {
    // The standard fixes the output of mt19937, so a seed gives the same bytes on every platform.
    std::mt19937 rng(seed);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes) b = static_cast<unsigned char>(rng());
    return bytes;
}

class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vz-crc-XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so the name is valid only after this
        // call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern + "/";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) {
        const std::string path = folder_ + name;
        // The temporary stream closes at the end of this statement, so the file is complete when
        // its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string Path(const std::string& name) const { return folder_ + name; }

    std::string folder_;
};

}  // namespace vz::testing
