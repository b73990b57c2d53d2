/*
 * Chooses the settings file for an executable and a user. SettingsFileFor decides only from the
 * values and functions in a SettingsPlace, so the rules can run against any user or file system;
 * SettingsPlaceOf fills one from the process, and IniFileName joins the two for the running
 * program.
 */
#include "settings/SettingsLocation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/DirListing.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "platform/UserPaths.h"

namespace vz {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::optional<uid_t> OwnerOf(const std::string& path) {
    struct stat st;
    if (StatFollowingLinks(path, st) != 0) return std::nullopt;
    return st.st_uid;
}

bool UsersOwn(const SettingsPlace& place, const std::string& path) {
    const std::optional<uid_t> owner = place.ownerOf(path);
    return owner && *owner == place.user;
}

bool BesideTheExecutable(const SettingsPlace& place, const std::string& beside) {
    // A file already there decides alone: if it is another user's, this place is out even when the
    // folder is the user's own. The folder is asked about only while no file exists.
    if (place.ownerOf(beside)) return UsersOwn(place, beside);
    const std::string folder = FolderOf(place.executablePath);
    return UsersOwn(place, folder) && place.folderWritable(folder);
}

}  // namespace

std::string IniFileNameFor(const std::string& executablePath) {
    const std::size_t slash = executablePath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The last dot may belong to a folder: in "/opt/my.app/scan" it is at 7 and the name starts at
    // 12, so the result is "/opt/my.app/scan.ini". "/opt/scan.bin" gives "/opt/scan.ini".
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
    if (BesideTheExecutable(place, beside)) return beside;
    // XDG base directories must be absolute: a relative XDG_CONFIG_HOME is ignored.
    std::string configHome = place.xdgConfigHome;
    if (configHome.empty() || configHome[0] != '/') {
        if (place.home.empty()) return beside;  // nowhere better to look
        configHome = place.home + "/.config";
    }
    return configHome + "/vevizodav/vevizodav.ini";
}

SettingsPlace SettingsPlaceOf(const std::string& executablePath) {
    return {executablePath, Environment("XDG_CONFIG_HOME"), Environment("HOME"), UserId(), OwnerOf,
            MayWriteIn};
}

SettingsPlace RunningSettingsPlace() {
    return SettingsPlaceOf(ExecutablePath());
}

}  // namespace vz
