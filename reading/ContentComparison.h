#pragma once
// Whether two open files hold the same bytes. Only data is read: a hole reads as zeros, so it
// is compared with zeros where the other file has data there, and two holes are not read at
// all. A sparse terabyte costs as much as the data it holds; a file smaller than a block is
// read whole, one read of each side, cheaper than asking where its holes are.
#include <cstdint>
#include <string>

namespace vz {

// Told how far a long comparison has come; the removal command shows it.
class VerifyProgress {
public:
    virtual ~VerifyProgress() = default;
    virtual void Started(const std::string& checked, const std::string& kept,
                         std::int64_t size) = 0;
    virtual void Advanced(std::int64_t done) = 0;
    virtual void Ended() = 0;
    // Asked after each block: false stops the comparison.
    virtual bool KeepGoing() { return true; }
};

enum class Comparison { Same, Differ, Failed, Stopped };

// `size` is the length both must have; a file longer or shorter at the end differs. Failed: a
// read failed (`error` says why). Stopped: `progress` said to stop.
Comparison CompareContents(int a, int b, std::int64_t size, VerifyProgress* progress, int& error);
// The same where a failed read only means "not the same".
bool SameBytes(int a, int b, std::int64_t size, VerifyProgress* progress = nullptr);

}  // namespace vz
