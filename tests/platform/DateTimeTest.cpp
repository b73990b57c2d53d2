/*
 * Pins down the conversions between the forms a date takes here: a packed 32-bit word covering
 * 1980 to 2107 in two-second steps, a double counting days from 1899-12-30, Unix time, and
 * regional or ISO text. CivilTime holds the separate fields, and Show turns it into text so that a
 * failed comparison can be read. Tests on Unix time use a fixture that fixes the time zone,
 * because that conversion gives local time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <random>

#include "platform/DateTime.h"
#include "support/ZoneScope.h"

namespace vz {
namespace {

// Runs each test under a fixed time zone and puts the caller's back afterwards.
class LocalPackedTime : public ::testing::Test {
protected:
    void UseZone(const char* zone) { zone_.Use(zone); }

private:
    test::ZoneScope zone_{"UTC"};
};

std::string Show(const CivilTime& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return buffer;
}

std::string ShowPacked(std::int32_t packed) {
    return Show(UnpackCivil(packed));
}

// Seconds are stored halved: 59 becomes 29 and reads back as 58. Years outside the range give the
// nearest end of it, with the time replaced too, so 1979-12-31 23:59:59 reads as 1980-01-01
// 00:00:00.
TEST(PackedDateTime, RoundTripsAndTruncatesSecondsToEven) {
    struct Case {
        CivilTime in;
        const char* out;
    } cases[] = {
        {{1980, 1, 1, 0, 0, 0}, "1980-01-01 00:00:00"},
        {{2026, 12, 15, 14, 30, 0}, "2026-12-15 14:30:00"},
        {{2024, 2, 29, 23, 59, 59}, "2024-02-29 23:59:58"},
        {{2107, 12, 31, 23, 59, 58}, "2107-12-31 23:59:58"},
        {{1979, 12, 31, 23, 59, 59}, "1980-01-01 00:00:00"},
        {{1601, 1, 1, 0, 0, 0}, "1980-01-01 00:00:00"},
        {{2108, 1, 1, 0, 0, 0}, "2107-12-31 23:59:58"},
        {{9999, 12, 31, 0, 0, 0}, "2107-12-31 23:59:58"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShowPacked(PackCivil(c.in)), c.out) << c.out;
    // The highest year sets the sign bit: the word is negative yet still a valid date.
    EXPECT_LT(PackCivil({2107, 1, 1, 0, 0, 0}), 0);
}

TEST(PackedDateTime, ImpossibleFieldsAreClampedIntoRange) {
    // Builds a word without any check: the year counts from 1980, and s2 is half the seconds. The
    // shifts are done on unsigned values so that a high year may reach the sign bit.
    auto word = [](unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s2) {
        return static_cast<std::int32_t>(y << 25 | mo << 21 | d << 16 | h << 11 | mi << 5 | s2);
    };
    EXPECT_EQ(ShowPacked(0), "1980-01-01 00:00:00");
    // Year 46 is 2026; month 15, hour 31, minute 63 and 62 seconds come down to 12, 23, 59 and 58.
    EXPECT_EQ(ShowPacked(word(46, 15, 31, 31, 63, 31)), "2026-12-31 23:59:58");
    // The day limit depends on month and year: 28 for February 2026, 29 for the leap year 2024.
    EXPECT_EQ(ShowPacked(word(46, 2, 30, 12, 0, 0)), "2026-02-28 12:00:00");
    EXPECT_EQ(ShowPacked(word(44, 2, 31, 0, 0, 0)), "2024-02-29 00:00:00");

    // Any word at all gives a date that survives the trip through a date-time value.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const auto packed = static_cast<std::int32_t>(random());
        const CivilTime t = UnpackCivil(packed);
        ASSERT_EQ(Show(CivilFromDateTime(DateTimeFromPacked(packed))), Show(t)) << packed;
        // Texts are compared and not words, because a word with clamped fields packs back into a
        // different one.
        ASSERT_EQ(ShowPacked(PackCivil(t)), Show(t)) << packed;
    }
}

TEST_F(LocalPackedTime, UnixTimeIsClampedToThePackedRange) {
    const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(ShowPacked(PackedFromUnixTime(kMin)), "1980-01-01 00:00:00");
    EXPECT_EQ(ShowPacked(PackedFromUnixTime(0)), "1980-01-01 00:00:00");
    // 315532800 is 1980-01-01 00:00:00 UTC. One second before it is clamped, one after is cut to
    // the even second, and two after is the first to give a later word.
    EXPECT_EQ(ShowPacked(PackedFromUnixTime(315532799)), "1980-01-01 00:00:00");
    EXPECT_EQ(ShowPacked(PackedFromUnixTime(315532801)), "1980-01-01 00:00:00");
    EXPECT_EQ(ShowPacked(PackedFromUnixTime(315532802)), "1980-01-01 00:00:02");
    EXPECT_EQ(ShowPacked(PackedFromUnixTime(1781533799)), "2026-06-15 14:29:58");
    EXPECT_EQ(ShowPacked(PackedFromUnixTime(4354819199)), "2107-12-31 23:59:58");
    EXPECT_EQ(ShowPacked(PackedFromUnixTime(kMax)), "2107-12-31 23:59:58");
    // The bounds are local times: a zone ahead of UTC reaches the last word an hour sooner.
    UseZone("Asia/Tokyo");
    // Tokyo's clock runs nine hours ahead of UTC, so each bound is reached 32400 seconds earlier
    // in Unix time.
    EXPECT_EQ(ShowPacked(PackedFromUnixTime(4354819199 - 9 * 3600)), "2107-12-31 23:59:58");
    EXPECT_EQ(ShowPacked(PackedFromUnixTime(315532800 - 9 * 3600)), "1980-01-01 00:00:00");
}

TEST_F(LocalPackedTime, EachFileUsesTheOffsetOfItsOwnDate) {
    UseZone("Europe/Berlin");
    // Whatever the season of the test run, a summer file reads in summer time (+2) and a
    // winter file in standard time (+1).
    EXPECT_EQ(ShowPacked(PackedFromUnixTime(1688205600)), "2023-07-01 12:00:00");  // 10:00 UTC
    EXPECT_EQ(ShowPacked(PackedFromUnixTime(1673776800)), "2023-01-15 11:00:00");  // 10:00 UTC
    // The hour skipped in spring: 01:59:58 is followed by 03:00:00.
    EXPECT_EQ(ShowPacked(PackedFromUnixTime(1679792398)), "2023-03-26 01:59:58");
    // Two seconds later the offset goes from +1 to +2, so 01:00:00 UTC reads as 03:00:00.
    EXPECT_EQ(ShowPacked(PackedFromUnixTime(1679792400)), "2023-03-26 03:00:00");
}

TEST(DateTimeValue, CountsDaysFrom1899WithTheTimeAsFraction) {
    EXPECT_EQ(DateTimeFromCivil({1899, 12, 30, 0, 0, 0}), 0.0);
    EXPECT_EQ(DateTimeFromCivil({2026, 12, 15, 0, 0, 0}), 46371.0);
    EXPECT_DOUBLE_EQ(DateTimeFromCivil({2026, 12, 15, 18, 0, 0}), 46371.75);
    EXPECT_DOUBLE_EQ(DateTimeFromPacked(PackCivil({2026, 12, 15, 6, 0, 0})), 46371.25);
    // Before the base day only the day count is negative; the time still counts forward.
    EXPECT_DOUBLE_EQ(DateTimeFromCivil({1899, 12, 29, 6, 0, 0}), -1.25);
    // The fraction is taken without its sign: day -1 and 0.25 of a day is 06:00 on the 29th.
    // Rounding down to day -2 would give 18:00 on the 28th.
    EXPECT_EQ(Show(CivilFromDateTime(-1.25)), "1899-12-29 06:00:00");
    // The double for 1/3 lies just below the true value, so cutting without rounding first would
    // show 07:59:59.
    EXPECT_EQ(Show(CivilFromDateTime(1.0 / 3)), "1899-12-30 08:00:00");
    // Near a whole second the nearest millisecond decides; the rest is cut, as a clock does.
    EXPECT_EQ(Show(CivilFromDateTime(46371.0 - 0.0004 / 86400)), "2026-12-15 00:00:00");
    // 0.6 ms before midnight rounds to 23:59:59.999, and the milliseconds are then cut; the 0.4 ms
    // above rounds to midnight itself.
    EXPECT_EQ(Show(CivilFromDateTime(46371.0 - 0.0006 / 86400)), "2026-12-14 23:59:59");
    EXPECT_EQ(Show(CivilFromDateTime(46371.0 + 0.9996 / 86400)), "2026-12-15 00:00:01");
    EXPECT_EQ(Show(CivilFromDateTime(std::numeric_limits<double>::quiet_NaN())),
              "1899-12-30 00:00:00");
    EXPECT_EQ(Show(CivilFromDateTime(1e300)), "9999-12-31 23:59:59");
}

TEST(DateTimeText, RegionalFormatShowsTheTimeUnlessMidnight) {
    const RegionalFormat german{"%d.%m.%Y", "%H:%M:%S", ","};
    const double day = DateTimeFromCivil({2026, 12, 15, 0, 0, 0});
    EXPECT_EQ(FormatDateTime(day, german), "15.12.2026");
    EXPECT_EQ(FormatDateTime(day + 1e-10, german), "15.12.2026");  // float noise, not a time
    EXPECT_EQ(FormatDateTime(day - 1e-10, german), "15.12.2026");
    EXPECT_EQ(FormatDateTime(day + 1.0 / 86400, german), "15.12.2026 00:00:01");
    // Two milliseconds are enough to count as a time, although the seconds still show 00.
    EXPECT_EQ(FormatDateTime(day + 0.002 / 86400, german), "15.12.2026 00:00:00");
    EXPECT_EQ(FormatDateTime(DateTimeFromCivil({2026, 12, 15, 14, 30, 0}), german),
              "15.12.2026 14:30:00");
    const RegionalFormat us{"%m/%d/%Y", "%I:%M:%S %p", "."};
    EXPECT_EQ(FormatDateTime(DateTimeFromCivil({2026, 1, 5, 14, 30, 2}), us),
              "01/05/2026 02:30:02 PM");
}

TEST(DateTimeText, CLocaleGetsAFourDigitYear) {
    // The C locale's own short date has a two-digit year, which would leave the century open.
    const RegionalFormat fmt = UserRegionalFormat();  // tests run in the C locale
    EXPECT_EQ(fmt.shortDate, "%m/%d/%Y");
    EXPECT_EQ(fmt.longTime, "%H:%M:%S");
    EXPECT_EQ(fmt.decimalSeparator, ".");
}

// The form is strict: fixed digit counts, T or one space, a time with seconds or none, nothing
// around it. 2024-02-29 passes and 2026-02-29 does not, as the day is checked against the
// calendar. +026-12-15 has the right length, but a sign is no digit.
TEST(DateTimeText, IsoParseTable) {
    struct Case {
        const char* text;
        std::optional<CivilTime> want;
    } cases[] = {
        {"2026-12-15T14:30:00", CivilTime{2026, 12, 15, 14, 30, 0}},
        {"2026-12-15 14:30:00", CivilTime{2026, 12, 15, 14, 30, 0}},
        {"2026-12-15", CivilTime{2026, 12, 15, 0, 0, 0}},
        {"2024-02-29T23:59:59", CivilTime{2024, 2, 29, 23, 59, 59}},
        {"1899-12-30", CivilTime{1899, 12, 30, 0, 0, 0}},
        {"0001-01-01", CivilTime{1, 1, 1, 0, 0, 0}},
        {"", std::nullopt},
        {"2026-12-15T", std::nullopt},
        {"2026-12-15T14:30", std::nullopt},
        {"2026-12-15t14:30:00", std::nullopt},
        {"2026-12-15T14:30:00Z", std::nullopt},
        {" 2026-12-15", std::nullopt},
        {"2026-12-15 ", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-00-10", std::nullopt},
        {"2026-02-29", std::nullopt},
        {"2026-04-31", std::nullopt},
        {"2026-12-15T24:00:00", std::nullopt},
        {"2026-12-15T14:60:00", std::nullopt},
        {"2026-12-15T14:30:60", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"26-12-15", std::nullopt},
        {"2026/12/15", std::nullopt},
        {"2026-1-15", std::nullopt},
        {"+026-12-15", std::nullopt},
        {"15.12.2026", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = ParseIsoDateTime(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << '"' << c.text << '"';
        if (got) {
            EXPECT_EQ(*got, DateTimeFromCivil(*c.want)) << c.text;
        }
    }
}

TEST(DateTimeText, IsoRoundTrip) {
    for (const char* text : {"2026-12-15T14:30:00", "1899-12-30T00:00:00", "1899-12-29T06:00:00",
                             "1980-01-01T00:00:02", "9999-12-31T23:59:59"})
        EXPECT_EQ(FormatIsoDateTime(ParseIsoDateTime(text).value()), text);
}

TEST(DateTimeText, RegionalParseConsumesTheWholeText) {
    const RegionalFormat german{"%d.%m.%Y", "%H:%M:%S", ","};
    const RegionalFormat us{"%m/%d/%Y", "%I:%M:%S %p", "."};
    const double at = DateTimeFromCivil({2026, 12, 15, 14, 30, 0});
    const double day = DateTimeFromCivil({2026, 12, 15, 0, 0, 0});
    EXPECT_EQ(ParseRegionalDateTime("15.12.2026 14:30:00", german), at);
    EXPECT_EQ(ParseRegionalDateTime("15.12.2026", german), day);
    EXPECT_EQ(ParseRegionalDateTime("12/15/2026 02:30:00 PM", us), at);
    EXPECT_EQ(ParseRegionalDateTime(FormatDateTime(at, us), us), at);
    EXPECT_EQ(ParseRegionalDateTime("12/15/26 02:30:00 PM", us), at);  // a two-digit year
    // Two-digit years are given a century: 26 becomes 2026 and 99 becomes 1999.
    EXPECT_EQ(ParseRegionalDateTime("15.12.99", german), DateTimeFromCivil({1999, 12, 15}));
    EXPECT_EQ(ParseRegionalDateTime(FormatDateTime(day, german), german), day);
    // Refused are an empty text, leftover characters, a time without seconds, days and months that
    // do not exist, another field order and a missing year.
    for (const char* bad : {"", "15.12.2026 14:30:00x", "15.12.2026 14:30", "31.02.2026",
                            "15.13.2026", "2026-12-15", "15.12."})
        EXPECT_FALSE(ParseRegionalDateTime(bad, german).has_value()) << '"' << bad << '"';
}

}  // namespace
}  // namespace vz
