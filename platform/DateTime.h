#pragma once
// Packed date-times (the 32-bit find-function word, local time) and date-time values
// (days since 30 December 1899, the fraction being the time of day).
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace vz {

using DateTimeValue = double;

struct CivilTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Local time of an instant, with the offset in force at that instant, clamped to the
// packed range (1980-01-01 00:00:00 to 2107-12-31 23:59:58).
std::int32_t PackedFromUnixTime(std::int64_t unixSeconds);
// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
std::int32_t PackCivil(const CivilTime& t);  // clamps to the packed range
CivilTime UnpackCivil(std::int32_t packed);  // invalid fields are brought into range

// A value as whole days since 1899-12-30 and milliseconds into that day, rounded to the
// nearest millisecond and brought into the years 1 to 9999. The integral part of a value
// carries the sign; the fraction is the time of day, whatever the sign.
struct DayAndTime {
    std::int64_t days = 0;
    std::int64_t millis = 0;
};
DayAndTime SplitDateTime(DateTimeValue value);
DateTimeValue JoinDateTime(const DayAndTime& parts);

DateTimeValue DateTimeFromCivil(const CivilTime& t);
CivilTime CivilFromDateTime(DateTimeValue value);
DateTimeValue DateTimeFromPacked(std::int32_t packed);
bool LocalTime(std::time_t instant, std::tm& local);  // localtime_r; false when out of range

// The user's regional formats, as strftime patterns and a decimal separator.
struct RegionalFormat {
    std::string shortDate = "%m/%d/%Y";
    std::string longTime = "%H:%M:%S";
    std::string decimalSeparator = ".";
};
RegionalFormat UserRegionalFormat();  // from the process locale (call setlocale first)

// Short date, then a space and the long time unless the time is exactly midnight.
std::string FormatDateTime(DateTimeValue value, const RegionalFormat& fmt);
std::string FormatIsoDateTime(DateTimeValue value);  // 2026-12-15T14:30:00
std::optional<DateTimeValue> ParseIsoDateTime(const std::string& text);
std::optional<DateTimeValue> ParseRegionalDateTime(const std::string& text,
                                                   const RegionalFormat& fmt);

}  // namespace vz
