/*
 * Moves the scan settings between a ScanSettings object and one section of the settings file. A
 * single table pairs each key with a pointer to its field, and both directions walk it: loading
 * fetches the texts of all keys in one call and parses each into its field, saving turns each
 * field into text and hands everything over in one write. The field's type selects the ParseInto
 * or TextOf overload. SaveSettingsFile puts the checks on the file and its folder in front of that
 * write.
 */
#include "settings/SettingsFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <variant>
#include <vector>

#include "platform/DirListing.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "platform/UserPaths.h"
#include "settings/PathList.h"

namespace vz {

namespace {

const char kSection[] = "options";

// The keys of the settings file, each with the field it holds. The field's type is the key's
// kind: it picks how the value is read and written.
using SettingField =
    std::variant<bool ScanSettings::*, std::int32_t ScanSettings::*, DateTimeValue ScanSettings::*,
                 std::string ScanSettings::*, std::vector<std::string> ScanSettings::*>;

struct SettingKey {
    const char* name;
    SettingField field;
};

// A key's name is what existing files contain, so renaming one makes LoadSettings pass over the
// value stored under the old name. A field of a new type also needs an alternative in SettingField
// and its own ParseInto and TextOf.
const SettingKey kKeys[] = {
    {"subdir", &ScanSettings::SubDir},
    {"filedate", &ScanSettings::FileDate},
    {"filesize", &ScanSettings::FileSize},
    {"datefrom", &ScanSettings::DateFrom},
    {"dateto", &ScanSettings::DateTo},
    {"sizemin", &ScanSettings::SizeMin},
    {"sizemax", &ScanSettings::SizeMax},
    {"readall", &ScanSettings::ReadAll},
    {"hiddenfolders", &ScanSettings::HiddenFolders},
    {"excludedfolders", &ScanSettings::ExcludedFolders},
    {"excludednames", &ScanSettings::ExcludedNames},
    {"usecache", &ScanSettings::UseCache},
    {"protectedfolders", &ScanSettings::ProtectedFolders},
    {"keeppriorities", &ScanSettings::KeepOrder},
    {"onlyprotected", &ScanSettings::OnlyProtected},
    {"pruneempty", &ScanSettings::PruneEmpty},
    {"keepjournaldays", &ScanSettings::KeepJournalDays},
};

// Zero is false and every other number true, so 2 reads like 1, though TextOf writes only 1 or 0.
void ParseInto(const std::string& text, const RegionalFormat&, bool& setting) {
    if (const auto number = ParseProfileInt(text)) setting = *number != 0;
}

void ParseInto(const std::string& text, const RegionalFormat&, std::int32_t& setting) {
    if (const auto number = ParseProfileInt(text)) setting = *number;
}

// Our own saves are ISO 8601; a file written in the user's regional format still reads.
void ParseInto(const std::string& text, const RegionalFormat& fmt, DateTimeValue& setting) {
    // ISO is tried first, so a date we saved reads the same after the user's region changes.
    auto value = ParseIsoDateTime(text);
    if (!value) value = ParseRegionalDateTime(text, fmt);
    if (value) setting = *value;
}

void ParseInto(const std::string& text, const RegionalFormat&, std::string& setting) {
    setting = text;
}

void ParseInto(const std::string& text, const RegionalFormat&, std::vector<std::string>& setting) {
    setting = DecodePathList(text);
}

std::string TextOf(bool setting) {
    return setting ? "1" : "0";
}

std::string TextOf(std::int32_t setting) {
    return std::to_string(setting);
}

std::string TextOf(DateTimeValue setting) {
    return FormatIsoDateTime(setting);
}

std::string TextOf(const std::string& setting) {
    return setting;
}

std::string TextOf(const std::vector<std::string>& setting) {
    return EncodePathList(setting);
}

}  // namespace

void LoadSettings(const std::string& iniFile, ScanSettings& settings, const RegionalFormat& fmt) {
    std::vector<std::string> names;
    for (const SettingKey& key : kKeys) names.push_back(key.name);
    const auto texts = ReadProfileStrings(iniFile, kSection, names);
    for (std::size_t k = 0; k < names.size(); ++k) {
        // Empty or missing values keep what the setting held.
        if (!texts[k] || texts[k]->empty()) continue;
        // The lambda is compiled once per pointer type in the variant, and the type of
        // settings.*field then picks the overload. Index k fits both arrays because names was
        // filled in table order.
        std::visit([&](auto field) { ParseInto(*texts[k], fmt, settings.*field); }, kKeys[k].field);
    }
}

bool SaveSettings(const std::string& iniFile, const ScanSettings& settings,
                  const ProfileEntries& more) {
    ProfileEntries entries;
    for (const SettingKey& key : kKeys)
        entries.emplace_back(
            key.name, std::visit([&](auto field) { return TextOf(settings.*field); }, key.field));
    entries.insert(entries.end(), more.begin(), more.end());
    return WriteProfileStrings(iniFile, kSection, entries);
}

namespace {

// A file whose status cannot be read, such as one not yet made, does not count as read-only, so a
// first save goes on.
bool IsReadOnly(const std::string& file) {
    struct stat st {};
    return StatFollowingLinks(file, st) == 0 && HasNoWriteBit(st);
}

// The folders of a path that is not yet there are the user's own.
int MakeFolderOf(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    // A bare name or a file directly under the root has no folder to make, and 0 reports success.
    if (slash == std::string::npos || slash == 0) return 0;
    return MakeFolders(file.substr(0, slash), 0700);
}

SaveResult Failed(const std::string& reason) {
    return {false, reason};
}

}  // namespace

SaveResult SaveSettingsFile(const std::string& iniFile, const ScanSettings& settings,
                            const ProfileEntries& more) {
    // Owner and root alike could replace it; its mode is what says it must stay.
    if (IsReadOnly(iniFile)) return Failed("the file is read-only");
    if (const int error = MakeFolderOf(iniFile)) return Failed(std::strerror(error));
    // Cleared so that an error left by an earlier call is not given as the reason for this one.
    errno = 0;
    if (!SaveSettings(iniFile, settings, more))
        return Failed(errno != 0 ? std::strerror(errno) : "the file could not be written");
    return {true, {}};
}

}  // namespace vz
