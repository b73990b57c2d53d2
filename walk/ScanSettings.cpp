/*
 * Applies the size and date filters, where a file exactly at a bound is still taken.
 */
#include "walk/ScanSettings.h"

#include "walk/Rounding.h"

namespace vz {

std::int64_t KilobytesRoundedHalfEven(std::int64_t bytes) {
    return DivideRoundedHalfEven<std::int64_t>(bytes, 1000);
}

bool Excluded(const ScanSettings& settings, std::int64_t size, std::int32_t packedDate) {
    bool excluded = false;
    if (settings.FileSize) {
        // Rounding comes before the bounds: 2500 bytes count as 2 kilobytes and pass a SizeMax of
        // 2, while 2501 count as 3 and are left out.
        const std::int64_t kilobytes = KilobytesRoundedHalfEven(size);
        if (settings.SizeMin > 0 && kilobytes < settings.SizeMin) excluded = true;
        if (settings.SizeMax > 0 && kilobytes > settings.SizeMax) excluded = true;
    }
    if (settings.FileDate) {
        const DateTimeValue date = DateTimeFromPacked(packedDate);
        if (settings.DateFrom > 0 && date < settings.DateFrom) excluded = true;
        if (settings.DateTo > 0 && date > settings.DateTo) excluded = true;
    }
    return excluded;
}

}  // namespace vz
