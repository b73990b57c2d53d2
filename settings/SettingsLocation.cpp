#include "settings/SettingsLocation.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/DirListing.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"

namespace vz {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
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

std::string SettingsFileFor(const SettingsPlace& place) {
    const std::string beside = IniFileNameFor(place.executablePath);
    if (place.fileExists(beside) || place.folderWritable(FolderOf(place.executablePath)))
        return beside;
    // XDG base directories must be absolute: a relative XDG_CONFIG_HOME is ignored.
    std::string configHome = place.xdgConfigHome;
    if (configHome.empty() || configHome[0] != '/') {
        if (place.home.empty()) return beside;  // nowhere better to look
        configHome = place.home + "/.config";
    }
    return configHome + "/vevizodav/vevizodav.ini";
}

SettingsPlace RunningSettingsPlace() {
    return {ExecutablePath(), Environment("XDG_CONFIG_HOME"), Environment("HOME"), FileExists,
            [](const std::string& folder) { return access(folder.c_str(), W_OK) == 0; }};
}

}  // namespace vz
