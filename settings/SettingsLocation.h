#pragma once
// Where the settings file lives: beside the executable when that works (a portable copy, or a
// build folder), else in the user's configuration folder, as an installed program's must.
#include <functional>
#include <string>

namespace vz {

struct SettingsPlace {
    std::string executablePath;
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME; empty or relative: not set
    std::string home;           // $HOME
    std::function<bool(const std::string& file)> fileExists;
    std::function<bool(const std::string& folder)> folderWritable;
};

std::string IniFileNameFor(const std::string& executablePath);  // extension becomes ".ini"
std::string IniFileName();  // for the running executable, through RunningSettingsPlace
std::string SettingsFileFor(const SettingsPlace& place);
SettingsPlace RunningSettingsPlace();  // this process, its environment and its file system

}  // namespace vz
