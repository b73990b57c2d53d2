#pragma once
// What vevizodav-remove says on standard error about its byte comparisons: with --verbose a
// line for each, and how far a long one has come; on a terminal, a progress line that a long
// comparison keeps up to date and then wipes.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "reading/ContentComparison.h"

namespace vz {

class ComparisonReport : public VerifyProgress {
public:
    ComparisonReport(std::FILE* out, bool verbose, bool live);

    void Started(const std::string& checked, const std::string& kept, std::int64_t size) override;
    void Advanced(std::int64_t done) override;
    void Ended() override;

private:
    using Clock = std::chrono::steady_clock;
    int Percent(std::int64_t done) const;

    std::FILE* out_;
    bool verbose_, live_;
    std::string checked_;
    std::int64_t size_ = 0;
    Clock::time_point started_, nextReport_;
    bool long_ = false;
    bool liveLineShown_ = false;
};

}  // namespace vz
