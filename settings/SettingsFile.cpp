#include "settings/SettingsFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "settings/SettingsLocation.h"

namespace vz {

namespace {

const char kSection[] = "options";

// Empty or missing values keep what the setting held.
std::optional<std::string> ReadValue(const std::string& file, const char* key) {
    auto value = ReadProfileString(file, kSection, key);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

void LoadBool(const std::string& file, const char* key, bool& setting) {
    if (const auto text = ReadValue(file, key))
        if (const auto number = ParseProfileInt(*text)) setting = *number != 0;
}

void LoadInt(const std::string& file, const char* key, std::int32_t& setting) {
    if (const auto text = ReadValue(file, key))
        if (const auto number = ParseProfileInt(*text)) setting = *number;
}

// Our own saves are ISO 8601; a file written in the user's regional format still reads.
void LoadDate(const std::string& file, const char* key, const RegionalFormat& fmt,
              DateTimeValue& setting) {
    const auto text = ReadValue(file, key);
    if (!text) return;
    auto value = ParseIsoDateTime(*text);
    if (!value) value = ParseRegionalDateTime(*text, fmt);
    if (value) setting = *value;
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
    return SettingsFileFor(RunningSettingsPlace());
}

void LoadSettings(const std::string& iniFile, ScanSettings& settings, const RegionalFormat& fmt) {
    if (!FileExists(iniFile)) return;
    LoadBool(iniFile, "subdir", settings.SubDir);
    LoadBool(iniFile, "filedate", settings.FileDate);
    LoadBool(iniFile, "filesize", settings.FileSize);
    LoadDate(iniFile, "datefrom", fmt, settings.DateFrom);
    LoadDate(iniFile, "dateto", fmt, settings.DateTo);
    LoadInt(iniFile, "sizemin", settings.SizeMin);
    LoadInt(iniFile, "sizemax", settings.SizeMax);
}

bool SaveSettings(const std::string& iniFile, const ScanSettings& settings) {
    const std::pair<const char*, std::string> keys[] = {
        {"subdir", settings.SubDir ? "1" : "0"},
        {"filedate", settings.FileDate ? "1" : "0"},
        {"filesize", settings.FileSize ? "1" : "0"},
        {"datefrom", FormatIsoDateTime(settings.DateFrom)},
        {"dateto", FormatIsoDateTime(settings.DateTo)},
        {"sizemin", std::to_string(settings.SizeMin)},
        {"sizemax", std::to_string(settings.SizeMax)},
    };
    for (const auto& [key, value] : keys)
        if (!WriteProfileString(iniFile, kSection, key, value)) return false;
    return true;
}

namespace {

bool HasNoWriteBit(const std::string& file) {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// mkdir -p for the folder holding file; errno tells why not.
bool MakeFolderOf(const std::string& file) {
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos;
         slash = file.find('/', slash + 1)) {
        const std::string folder = file.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

SaveResult Failed(const std::string& reason) {
    return {false, reason};
}

}  // namespace

SaveResult SaveSettingsFile(const std::string& iniFile, const ScanSettings& settings) {
    // Owner and root alike could replace it; its mode is what says it must stay.
    if (HasNoWriteBit(iniFile)) return Failed("the file is read-only");
    if (!MakeFolderOf(iniFile)) return Failed(std::strerror(errno));
    errno = 0;
    if (!SaveSettings(iniFile, settings))
        return Failed(errno != 0 ? std::strerror(errno) : "the file could not be written");
    return {true, {}};
}

}  // namespace vz
