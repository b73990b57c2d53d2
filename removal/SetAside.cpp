#include "removal/SetAside.h"

#include <cerrno>
#include <climits>

#include "platform/UserPaths.h"

namespace vz {

namespace {

constexpr const char* Marker = ".vevizodav-";
constexpr std::size_t MarkerLength = 11;
constexpr std::size_t NonceDigits = 8;
constexpr int MaxNameAttempts = 100;

}  // namespace

std::string SetAsideName(const std::string& name, std::uint32_t nonce) {
    const std::size_t room = NAME_MAX - 1 - MarkerLength - NonceDigits;
    std::string aside = "." + name.substr(0, room) + Marker;
    for (int shift = 28; shift >= 0; shift -= 4) aside += "0123456789abcdef"[(nonce >> shift) & 15];
    return aside;
}

int MoveAsideInFolder(const FolderHandle& folder, const std::string& name, std::string& asideName) {
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const std::string candidate = SetAsideName(name, FreshNonce());
        const int error = folder.MoveNoReplace(name, folder, candidate);
        if (error == EEXIST) continue;
        if (error == 0) asideName = candidate;
        return error;
    }
    return EEXIST;
}

}  // namespace vz
