/*
 * Turns the calls of a byte comparison (Started, then Advanced as it goes on, then Ended) into
 * text on one stream. The due time nextReport_ thins out the reports in both forms: whole lines
 * when verbose, else one terminal line written over and over.
 */
#include "cli/ComparisonReport.h"

#include "results/RowFormat.h"

namespace vz {

namespace {

using std::chrono::milliseconds;

// A comparison counts as long from here on; shorter ones pass without a word on a terminal.
constexpr milliseconds LongComparison{1000};
constexpr milliseconds VerboseEvery{5000};
constexpr milliseconds LiveEvery{250};

}  // namespace

// Verbose switches the live line off, as whole lines and a rewritten one would run into each other
// on the same stream.
ComparisonReport::ComparisonReport(std::FILE* out, bool verbose, bool live)
    : out_(out), verbose_(verbose), live_(live && !verbose) {}

int ComparisonReport::Percent(std::int64_t done) const {
    // An empty file counts as fully compared, which also avoids dividing by zero.
    return size_ > 0 ? static_cast<int>(done * 100 / size_) : 100;
}

void ComparisonReport::Started(const std::string& checked, const std::string& kept,
                               std::int64_t size) {
    // Stored escaped, since each later report prints it: a newline in a name must not break a
    // line.
    checked_ = EscapeListField(checked);
    size_ = size;
    started_ = Clock::now();
    nextReport_ = started_ + LongComparison;
    long_ = false;
    if (verbose_)
        std::fprintf(out_, "vevizodav-remove: comparing %s with %s, %lld bytes\n", checked_.c_str(),
                     EscapeListField(kept).c_str(), static_cast<long long>(size));
}

void ComparisonReport::Advanced(std::int64_t done) {
    if (!verbose_ && !live_) return;
    const Clock::time_point now = Clock::now();
    if (now < nextReport_) return;
    long_ = true;
    if (verbose_) {
        std::fprintf(out_, "vevizodav-remove: %d%% of %s compared\n", Percent(done),
                     checked_.c_str());
        // Counted from now, not from the last due time, so a stall is followed by one report
        // rather than a burst.
        nextReport_ = now + VerboseEvery;
    } else {
        // The carriage return goes back to the line's start and \x1b[K clears the rest, so a
        // shorter text leaves nothing of a longer one.
        std::fprintf(out_, "\rcomparing %s: %d%%\x1b[K", checked_.c_str(), Percent(done));
        liveLineShown_ = true;
        nextReport_ = now + LiveEvery;
    }
    std::fflush(out_);
}

void ComparisonReport::Ended() {
    if (liveLineShown_) std::fputs("\r\x1b[K", out_);
    liveLineShown_ = false;
    // long_ is set in Advanced alone, so a comparison that ended before its first report gets no
    // closing line.
    if (verbose_ && long_) {
        const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - started_);
        std::fprintf(out_, "vevizodav-remove: compared %s in %.1f s\n", checked_.c_str(),
                     static_cast<double>(took.count()) / 1000.0);
    }
    std::fflush(out_);
}

}  // namespace vz
