/*
 * Puts the limits of a scan into one line: a helper per kind of setting returns a phrase, or an
 * empty string when that kind is off, and FiltersText joins what is left with semicolons. A bound
 * counts only if its switch is on and its value is above 0, the same test Excluded applies to
 * files. EndOfDay shares the last-second constant with the date phrase, so an upper bound it made
 * prints as a bare date.
 */
#include "search/FiltersText.h"

#include <vector>

#include "platform/DateTime.h"
#include "walk/NamePatterns.h"

namespace vz {

namespace {

constexpr std::int64_t kMillisPerDay = 86400000;
constexpr std::int64_t kLastSecondOfDay = kMillisPerDay - 1000;

// "2019-01-01", with the time only where the bound is not the whole day.
std::string BoundText(DateTimeValue value, std::int64_t wholeDayMillis) {
    const std::string text = FormatIsoDateTime(value);
    const std::string date = text.substr(0, text.find('T'));
    if (SplitDateTime(value).millis == wholeDayMillis) return date;
    return date + ' ' + text.substr(text.find('T') + 1);
}

std::string SizePart(const ScanSettings& s) {
    const bool min = s.SizeMin > 0, max = s.SizeMax > 0;
    if (!s.FileSize || (!min && !max)) return {};
    const std::string from = std::to_string(s.SizeMin) + " KB";
    const std::string to = std::to_string(s.SizeMax) + " KB";
    if (min && max) return "size " + from + " to " + to;
    return min ? "size " + from + " or more" : "size " + to + " or less";
}

std::string DatePart(const ScanSettings& s) {
    const bool from = s.DateFrom > 0, to = s.DateTo > 0;
    if (!s.FileDate || (!from && !to)) return {};
    const std::string first = from ? BoundText(s.DateFrom, 0) : std::string();
    // A whole day means time 0 for a lower bound but 86399000 ms for an upper one, so an upper
    // bound at midnight is printed with its time.
    const std::string last = to ? BoundText(s.DateTo, kLastSecondOfDay) : std::string();
    if (from && to) return "dates " + first + " to " + last;
    return from ? "dates " + first + " or later" : "dates " + last + " or earlier";
}

std::string ExclusionPart(const ScanSettings& s) {
    std::size_t count = NamePatterns::Split(s.ExcludedNames).size();
    for (const std::string& folder : s.ExcludedFolders)
        if (!folder.empty()) ++count;
    if (count == 0) return {};
    return std::to_string(count) + (count == 1 ? " exclusion" : " exclusions");
}

}  // namespace

std::string FiltersText(const ScanSettings& settings) {
    std::vector<std::string> parts;
    if (!settings.SubDir) parts.emplace_back("no sub-folders");
    // By value, since the elements of a braced list are const and could not be moved from.
    for (std::string part : {SizePart(settings), DatePart(settings), ExclusionPart(settings)}) {
        if (!part.empty()) parts.push_back(std::move(part));
    }
    if (settings.HiddenFolders) parts.emplace_back("hidden folders included");
    if (parts.empty()) return {};
    std::string text = "Filters: " + parts.front();
    for (std::size_t k = 1; k < parts.size(); ++k) text += "; " + parts[k];
    return text;
}

// A time already in the value is replaced: 14:30 becomes 23:59:59 of the same day.
DateTimeValue EndOfDay(DateTimeValue day) {
    DayAndTime parts = SplitDateTime(day);
    parts.millis = kLastSecondOfDay;
    return JoinDateTime(parts);
}

}  // namespace vz
