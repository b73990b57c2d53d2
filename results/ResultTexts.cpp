/*
 * Writes sizes and dates as text in a given regional format, with sizes in decimal units of 1000
 * and 1000000 bytes.
 */
#include "results/ResultTexts.h"

namespace vz {

namespace {

// size / unit to two decimals, halves rounded up, without binary floating point.
std::string WithTwoDecimals(std::int64_t size, std::int64_t unit, const RegionalFormat& fmt) {
    const std::int64_t step = unit / 100;
    std::int64_t hundredths = size / step;
    // For 1235 bytes in KB the step is 10: 123 hundredths with 5 left over, and 5 * 2 >= 10 rounds
    // up to 1.24.
    if (size % step * 2 >= step) ++hundredths;
    const int fraction = static_cast<int>(hundredths % 100);
    std::string text = std::to_string(hundredths / 100) + fmt.decimalSeparator;
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    return text;
}

}  // namespace

std::string FormatFileSize(std::int64_t size, const RegionalFormat& fmt) {
    // The unit is chosen before rounding, so 999999 bytes read 1000.00 KB.
    if (size >= 1000000) return WithTwoDecimals(size, 1000000, fmt) + " MB";
    if (size >= 1000) return WithTwoDecimals(size, 1000, fmt) + " KB";
    return std::to_string(size) + " Bytes";
}

std::string FormatFileDate(std::int32_t packed, const RegionalFormat& fmt) {
    return FormatDateTime(DateTimeFromPacked(packed), fmt);
}

}  // namespace vz
