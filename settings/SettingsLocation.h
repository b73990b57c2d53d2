#pragma once
// Where the settings file lives: beside the executable when that is the user's own (a
// portable copy, or a build folder), else in the user's configuration folder, as an installed
// program's must. A file or folder of another user is never taken: what root once saved
// beside an installed program is not every other user's settings.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace vz {

struct SettingsPlace {
    std::string executablePath;
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME; empty or relative: not set
    std::string home;           // $HOME
    uid_t user = 0;             // who runs the program
    // The owner of a file or folder, following links; none when there is nothing there.
    std::function<std::optional<uid_t>(const std::string& path)> ownerOf;
    std::function<bool(const std::string& folder)> folderWritable;
};

std::string IniFileNameFor(const std::string& executablePath);  // extension becomes ".ini"
std::string IniFileName();  // for the running executable, through RunningSettingsPlace
// Beside the executable when the file there belongs to the user or, while there is none, the
// folder does and is writable; else the XDG configuration folder.
std::string SettingsFileFor(const SettingsPlace& place);
// This process's user, environment and file system, for `executablePath`.
SettingsPlace SettingsPlaceOf(const std::string& executablePath);
SettingsPlace RunningSettingsPlace();  // the same for the running executable

}  // namespace vz
