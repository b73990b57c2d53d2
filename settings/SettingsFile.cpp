#include "settings/SettingsFile.h"

#include <cstdint>
#include <variant>

#include "platform/DirListing.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"

namespace vz {

namespace {

const char kSection[] = "options";

// The keys of the settings file, each with the field it holds. The field's type is the key's
// kind: it picks how the value is read and written.
using SettingField =
    std::variant<bool ScanSettings::*, std::int32_t ScanSettings::*, DateTimeValue ScanSettings::*>;

struct SettingKey {
    const char* name;
    SettingField field;
};

const SettingKey kKeys[] = {
    {"subdir", &ScanSettings::SubDir},     {"filedate", &ScanSettings::FileDate},
    {"filesize", &ScanSettings::FileSize}, {"datefrom", &ScanSettings::DateFrom},
    {"dateto", &ScanSettings::DateTo},     {"sizemin", &ScanSettings::SizeMin},
    {"sizemax", &ScanSettings::SizeMax},
};

void ParseInto(const std::string& text, const RegionalFormat&, bool& setting) {
    if (const auto number = ParseProfileInt(text)) setting = *number != 0;
}

void ParseInto(const std::string& text, const RegionalFormat&, std::int32_t& setting) {
    if (const auto number = ParseProfileInt(text)) setting = *number;
}

// Our own saves are ISO 8601; a file written in the user's regional format still reads.
void ParseInto(const std::string& text, const RegionalFormat& fmt, DateTimeValue& setting) {
    auto value = ParseIsoDateTime(text);
    if (!value) value = ParseRegionalDateTime(text, fmt);
    if (value) setting = *value;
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

}  // namespace

std::string IniFileNameFor(const std::string& executablePath) {
    const std::size_t slash = executablePath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = executablePath.rfind('.');
    // A leading dot marks a hidden name, not an extension.
    if (dot == std::string::npos || dot <= nameStart) return executablePath + ".ini";
    return executablePath.substr(0, dot) + ".ini";
}

std::string IniFileName() {
    return IniFileNameFor(ExecutablePath());
}

void LoadSettings(const std::string& iniFile, ScanSettings& settings, const RegionalFormat& fmt) {
    if (!FileExists(iniFile)) return;
    for (const SettingKey& key : kKeys) {
        // Empty or missing values keep what the setting held.
        const auto text = ReadProfileString(iniFile, kSection, key.name);
        if (!text || text->empty()) continue;
        std::visit([&](auto field) { ParseInto(*text, fmt, settings.*field); }, key.field);
    }
}

bool SaveSettings(const std::string& iniFile, const ScanSettings& settings) {
    for (const SettingKey& key : kKeys) {
        const std::string text =
            std::visit([&](auto field) { return TextOf(settings.*field); }, key.field);
        if (!WriteProfileString(iniFile, kSection, key.name, text)) return false;
    }
    return true;
}

}  // namespace vz
