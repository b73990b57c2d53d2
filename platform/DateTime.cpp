/*
 * Converts moments between date-time values (days from 1899-12-30, the time as a fraction), civil
 * fields, packed 32-bit words and Unix time, and writes and reads date-time values as ISO or
 * regional text. The conversions meet in CivilTime, whose fields pass through a count of seconds
 * since 1970-01-01, with DaysFromCivil and CivilFromDays doing the calendar arithmetic. Only the
 * functions that call localtime_r apply a time zone; the others take the fields as they stand. The
 * parsers check the fields with IsValidCivil and return no value for text they refuse.
 */
#include "platform/DateTime.h"

#include <langinfo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vz {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMillisPerDay = kSecondsPerDay * 1000;
// Day number of 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kDateTimeEpochDays = -25569;
// Date-time values of 0001-01-01 and 9999-12-31: the range any value is brought into.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958465.0;

bool IsLeapYear(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `month` must be 1 to 12, since it indexes the table; callers check or clamp it first.
int DaysInMonth(std::int64_t year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The inverse of DaysFromCivil. Years are counted from March, which puts the leap day last, and in
// eras of 400 years, or 146097 days. Day 0 gives era 4, year of era 369, day of year 306 and mp
// 10: 1 January, and the months up to February add one to the year, 1970.
void CivilFromDays(std::int64_t z, CivilTime& t) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
}

// Rounds down where `/` rounds towards zero. Second -1 must fall on day -1, leaving 86399 seconds
// (1969-12-31 23:59:59); plain division would give day 0 and a negative time.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Seconds since 1970-01-01 of a civil time read as UTC; out-of-range fields carry over.
std::int64_t CivilToSeconds(const CivilTime& t) {
    // Months are carried into the year first, because DaysFromCivil needs a month of 1 to 12:
    // month 13 of 2020 becomes January 2021, month 0 becomes December 2019. Days and times carry
    // over by plain addition.
    const std::int64_t months = static_cast<std::int64_t>(t.year) * 12 + (t.month - 1);
    const std::int64_t year = FloorDiv(months, 12);
    const int month = static_cast<int>(months - year * 12) + 1;
    const std::int64_t days = DaysFromCivil(year, month, 1) + (t.day - 1);
    return days * kSecondsPerDay + static_cast<std::int64_t>(t.hour) * 3600 +
           static_cast<std::int64_t>(t.minute) * 60 + t.second;
}

CivilTime SecondsToCivil(std::int64_t seconds) {
    CivilTime t;
    const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const std::int64_t rest = seconds - days * kSecondsPerDay;
    CivilFromDays(days, t);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

const CivilTime kFirstPacked{1980, 1, 1, 0, 0, 0};
// Seven bits of year end at 1980 + 127, and seconds are stored halved, so 58 is the last one that
// fits.
const CivilTime kLastPacked{2107, 12, 31, 23, 59, 58};

CivilTime CivilFromTm(const std::tm& tm) {
    // A leap second (60) is shown as 59; otherwise it would carry into the next minute or fail
    // IsValidCivil.
    return CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour,        tm.tm_min,     std::min(tm.tm_sec, 59)};
}

std::tm TmFromCivil(const CivilTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    const std::int64_t days = DaysFromCivil(t.year, t.month, t.day);
    // days % 7 lies between -6 and 6, so adding 11 (4 for Thursday, plus 7) keeps the sum
    // positive: day 0 gives 4, day -1 gives 3, a Wednesday.
    tm.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    tm.tm_yday = static_cast<int>(days - DaysFromCivil(t.year, 1, 1));
    return tm;
}

bool IsValidCivil(const CivilTime& t) {
    // The month is tested before DaysInMonth uses it as an index, so the order of these tests
    // matters.
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

// Milliseconds are rounded first, then cut to whole seconds, as a clock shows them.
CivilTime CivilFromSplit(const DayAndTime& parts) {
    return SecondsToCivil((parts.days + kDateTimeEpochDays) * kSecondsPerDay + parts.millis / 1000);
}

std::string StrFTime(const char* pattern, const std::tm& tm) {
    if (*pattern == '\0') return {};
    char buffer[256];
    // strftime returns 0 when the text does not fit the buffer, and the result is then an empty
    // string.
    const std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
    return std::string(buffer, n);
}

// Rewrites the year conversion of a pattern: %y (also inside %D) to %Y, or %Y to %y.
std::string WithYearDigits(const std::string& pattern, bool fourDigits) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        // The character after % is consumed together with it, so "%%y" keeps its literal y.
        // "%d.%m.%y" with four digits becomes "%d.%m.%Y".
        const char c = pattern[++i];
        if (c == 'y' || c == 'Y')
            out += fourDigits ? "%Y" : "%y";
        else if (c == 'D')
            out += fourDigits ? "%m/%d/%Y" : "%m/%d/%y";
        else
            out += {'%', c};
    }
    return out;
}

// Takes exactly `count` digits, with no sign or space. On failure `value` may hold a part of the
// number, so callers must drop it.
bool ParseDigits(const std::string& text, std::size_t pos, std::size_t count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

std::optional<DateTimeValue> ParseExactly(const std::string& text, const std::string& pattern) {
    std::tm tm{};
    const char* end = strptime(text.c_str(), pattern.c_str(), &tm);
    // The pattern must use up the whole text; anything left over is a mismatch.
    if (end == nullptr || *end != '\0') return std::nullopt;
    const CivilTime t = CivilFromTm(tm);
    // strptime checks the day only against 1 to 31, so 31 February is caught here.
    if (!IsValidCivil(t)) return std::nullopt;
    return DateTimeFromCivil(t);
}

}  // namespace

// H. Hinnant's algorithm.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // January and February count as the end of the year before. For 1970-01-01, y becomes 1969,
    // era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::int32_t PackCivil(const CivilTime& civil) {
    // Clamped as seconds, so that out-of-range fields are carried first and the limits apply to
    // the real moment.
    const std::int64_t seconds = std::clamp(CivilToSeconds(civil), CivilToSeconds(kFirstPacked),
                                            CivilToSeconds(kLastPacked));
    const CivilTime t = SecondsToCivil(seconds);
    // From the top: 7 bits of year, 4 of month, 5 of day, 5 of hour, 6 of minute, 5 of half
    // seconds. An odd second is lost: 31 is stored as 15 and read back as 30. From 2044 on the
    // year sets the top bit, so the signed result is negative.
    const std::uint32_t packed =
        static_cast<std::uint32_t>(t.year - 1980) << 25 |
        static_cast<std::uint32_t>(t.month) << 21 | static_cast<std::uint32_t>(t.day) << 16 |
        static_cast<std::uint32_t>(t.hour) << 11 | static_cast<std::uint32_t>(t.minute) << 5 |
        static_cast<std::uint32_t>(t.second / 2);
    return static_cast<std::int32_t>(packed);
}

std::int32_t PackedFromUnixTime(std::int64_t unixSeconds) {
    // Keep localtime_r well inside its range; PackCivil clamps to the exact bounds after.
    constexpr std::int64_t kBeforeFirst = 315532800 - 2 * kSecondsPerDay;  // 1979-12-30 UTC
    // Two days are more than any zone's offset, so an instant clamped here still lies outside the
    // packed range in local time and PackCivil brings it to the exact limit.
    constexpr std::int64_t kAfterLast = 4354819200 + 2 * kSecondsPerDay;   // 2108-01-03 UTC
    const std::time_t instant =
        static_cast<std::time_t>(std::clamp(unixSeconds, kBeforeFirst, kAfterLast));
    std::tm local{};
    // If the local time cannot be worked out, the instant is packed as UTC.
    if (localtime_r(&instant, &local) == nullptr)
        return PackCivil(SecondsToCivil(static_cast<std::int64_t>(instant)));
    return PackCivil(CivilFromTm(local));
}

// A packed word that holds an impossible field (month 0 or 13, 31 February, hour 24...) is
// read with each field clamped into its own range rather than carried into the next one, so
// it lands on the nearest valid moment of the same month and year.
CivilTime UnpackCivil(std::int32_t packed) {
    const std::uint32_t p = static_cast<std::uint32_t>(packed);
    CivilTime t;
    t.year = 1980 + static_cast<int>(p >> 25);
    // The month is clamped before the day, whose limit depends on it. A word of 0 reads as
    // 1980-01-01 00:00:00.
    t.month = std::clamp(static_cast<int>(p >> 21 & 0xF), 1, 12);
    t.day = std::clamp(static_cast<int>(p >> 16 & 0x1F), 1, DaysInMonth(t.year, t.month));
    t.hour = std::min(static_cast<int>(p >> 11 & 0x1F), 23);
    t.minute = std::min(static_cast<int>(p >> 5 & 0x3F), 59);
    t.second = std::min(static_cast<int>(p & 0x1F) * 2, 58);
    return t;
}

DayAndTime SplitDateTime(DateTimeValue value) {
    // NaN would pass through std::clamp unchanged, and converting it to an integer is undefined.
    if (std::isnan(value)) value = 0;
    // The last fraction comes to 86399999 ms once rounded, so the top value cannot roll over into
    // the year 10000.
    value = std::clamp(value, kFirstDay, kLastDay + 0.99999999);
    // The fraction counts forward from midnight even for negative values: -1.25 is day -1 at
    // 06:00, that is 1899-12-29 06:00.
    const double whole = std::trunc(value);
    DayAndTime parts{static_cast<std::int64_t>(whole),
                     std::llround(std::fabs(value - whole) * kMillisPerDay)};
    // Rounded up to the next midnight: the day after, counted forward whatever the sign.
    if (parts.millis >= kMillisPerDay) {
        parts.millis -= kMillisPerDay;
        ++parts.days;
    }
    return parts;
}

DateTimeValue JoinDateTime(const DayAndTime& parts) {
    const double day = static_cast<double>(parts.days);
    const double fraction = static_cast<double>(parts.millis) / kMillisPerDay;
    // Mirrors SplitDateTime: on a negative day the time is subtracted, so day -1 at 06:00 gives
    // -1.25, not -0.75.
    return day < 0 ? day - fraction : day + fraction;
}

DateTimeValue DateTimeFromCivil(const CivilTime& t) {
    const std::int64_t seconds = CivilToSeconds(t);
    // Rounding down keeps the time of day at 0 or more before 1970 too: 1969-12-31 12:00 is second
    // -43200, so day -1 and 43200 seconds, which gives 25568.5.
    const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const std::int64_t timeOfDay = seconds - days * kSecondsPerDay;
    return JoinDateTime({days - kDateTimeEpochDays, timeOfDay * 1000});
}

CivilTime CivilFromDateTime(DateTimeValue value) {
    return CivilFromSplit(SplitDateTime(value));
}

DateTimeValue DateTimeFromPacked(std::int32_t packed) {
    return DateTimeFromCivil(UnpackCivil(packed));
}

bool LocalTime(std::time_t instant, std::tm& local) {
    return localtime_r(&instant, &local) != nullptr;
}

RegionalFormat UserRegionalFormat() {
    RegionalFormat fmt;
    // nl_langinfo answers for the current locale, which is "C" until the program calls setlocale.
    // An empty answer leaves the field as RegionalFormat made it.
    const char* date = nl_langinfo(D_FMT);
    const char* time = nl_langinfo(T_FMT);
    const char* radix = nl_langinfo(RADIXCHAR);
    // A four-digit year keeps shown and saved dates free of any century guess.
    if (date != nullptr && *date != '\0') fmt.shortDate = WithYearDigits(date, true);
    if (time != nullptr && *time != '\0') fmt.longTime = time;
    if (radix != nullptr && *radix != '\0') fmt.decimalSeparator = radix;
    return fmt;
}

std::string FormatDateTime(DateTimeValue value, const RegionalFormat& fmt) {
    const DayAndTime parts = SplitDateTime(value);
    const std::tm tm = TmFromCivil(CivilFromSplit(parts));
    std::string text = StrFTime(fmt.shortDate.c_str(), tm);
    // Midnight shows the date alone: 45292 gives only 2024-01-01 in the regional form, 45292.5
    // adds noon. The test is on milliseconds, so a time within the first second still shows.
    if (parts.millis != 0) text += " " + StrFTime(fmt.longTime.c_str(), tm);
    return text;
}

std::string FormatIsoDateTime(DateTimeValue value) {
    const CivilTime t = CivilFromDateTime(value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return buffer;
}

std::optional<DateTimeValue> ParseIsoDateTime(const std::string& text) {
    CivilTime t;
    // Only a bare date (10 characters) or a date with seconds (19) passes; fractions and zone
    // suffixes do not. The length check also keeps the fixed positions below inside the text.
    if (text.size() != 10 && text.size() != 19) return std::nullopt;
    if (!ParseDigits(text, 0, 4, t.year) || text[4] != '-' || !ParseDigits(text, 5, 2, t.month) ||
        text[7] != '-' || !ParseDigits(text, 8, 2, t.day))
        return std::nullopt;
    t.hour = t.minute = t.second = 0;
    if (text.size() == 19 &&
        ((text[10] != 'T' && text[10] != ' ') || !ParseDigits(text, 11, 2, t.hour) ||
         text[13] != ':' || !ParseDigits(text, 14, 2, t.minute) || text[16] != ':' ||
         !ParseDigits(text, 17, 2, t.second)))
        return std::nullopt;
    // Digits alone let through 2023-02-29, hour 24 or second 60; these are refused here.
    if (!IsValidCivil(t)) return std::nullopt;
    return DateTimeFromCivil(t);
}

std::optional<DateTimeValue> ParseRegionalDateTime(const std::string& text,
                                                   const RegionalFormat& fmt) {
    if (text.empty()) return std::nullopt;
    for (const std::string& pattern : {fmt.shortDate + " " + fmt.longTime, fmt.shortDate}) {
        // Two year digits mean this century or the last, never the first.
        if (auto value = ParseExactly(text, WithYearDigits(pattern, false))) return value;
        if (auto value = ParseExactly(text, pattern)) return value;
    }
    return std::nullopt;
}

}  // namespace vz
