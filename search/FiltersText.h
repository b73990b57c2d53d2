#pragma once
// The settings that narrow a scan, in a line shown with its result, so that bounds kept from
// an earlier run never hide groups without a word: "Filters: size 1000 KB or more; dates
// 2019-01-01 to 2019-12-31; 3 exclusions". Empty when nothing narrows the scan.
#include <string>

#include "walk/ScanSettings.h"

namespace vz {

std::string FiltersText(const ScanSettings& settings);

// The moment a date given without a time stands for as an upper bound: the last second of
// that day, as the window's "To:" picker takes it.
DateTimeValue EndOfDay(DateTimeValue day);

}  // namespace vz
