#pragma once
// The status bar's words while a scan runs: how far the listing got, and how far the
// comparing of files whose size repeats got, with the time it may still take.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/DateTime.h"
#include "walk/ScanFolder.h"

namespace vz {

// "1 file", "2 files".
QString Counted(std::int64_t count, const char* one, const char* many);
// What a removal or replacement stopped by Cancel did not reach, as the end of its news.
QString LeftByCancel(int left);

QString ListingText(std::size_t files, std::size_t folders);

// "Comparing 12 files: 3.4 of 10.0 MB, about 12 s left", made of the two texts below. Empty
// secondsLeft: no rate is known yet, so no time is promised.
QString ComparingText(const CompareProgress& progress, std::optional<double> secondsLeft,
                      const RegionalFormat& fmt);
QString ComparedFilesText(std::size_t files);
QString BytesReadText(const CompareProgress& progress, std::optional<double> secondsLeft,
                      const RegionalFormat& fmt);

// "about 12 s left", "about 3 min left", "about 2 h left".
QString TimeLeftText(double seconds);

// From the rate so far; none until the comparing has run long enough for its rate to mean
// something.
std::optional<double> SecondsLeft(std::uint64_t bytesRead, double secondsSpent,
                                  std::uint64_t bytesLeft);

// 0 to 100, of bytes read.
int PercentRead(const CompareProgress& progress);

}  // namespace vz
