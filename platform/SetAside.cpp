/*
 * Renames a folder entry to a hidden name in the same folder. Each try builds a name from the old
 * one, a marker and a fresh nonce, and the move itself reports whether that name is taken, so no
 * separate check can go stale.
 */
#include "platform/SetAside.h"

#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>

namespace vz {

namespace {

constexpr const char* Marker = ".vevizodav-";
constexpr std::size_t MarkerLength = 11;
constexpr std::size_t NonceDigits = 8;
constexpr int MaxNameAttempts = 100;

std::uint32_t FreshNonce() {
    std::uint32_t nonce = 0;
    if (::getrandom(&nonce, sizeof nonce, GRND_NONBLOCK) == sizeof nonce) return nonce;
    // No entropy yet this early after boot: clashes are still caught, just less unlikely.
    static std::atomic<std::uint32_t> counter{0};
    return static_cast<std::uint32_t>(::getpid()) * 2654435761u ^
           static_cast<std::uint32_t>(std::time(nullptr)) ^ counter++;
}

}  // namespace

std::string SetAsideName(const std::string& name, std::uint32_t nonce) {
    // With NAME_MAX at 255 this keeps up to 235 bytes of the name: 1 + 235 + 11 + 8 = 255.
    const std::size_t room = NAME_MAX - 1 - MarkerLength - NonceDigits;
    std::string aside = "." + name.substr(0, room) + Marker;
    // Highest digit first, leading zeros kept: nonce 10 ends the name in "0000000a".
    for (int shift = 28; shift >= 0; shift -= 4) aside += "0123456789abcdef"[(nonce >> shift) & 15];
    return aside;
}

std::string FreshSetAsideName(const std::string& name) {
    return SetAsideName(name, FreshNonce());
}

int MoveAsideInFolder(const FolderHandle& folder, const std::string& name, std::string& asideName) {
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const std::string candidate = FreshSetAsideName(name);
        const int error = folder.MoveNoReplace(name, folder, candidate);
        // Only a clash earns a new nonce; other errors return at once, `asideName` untouched.
        if (error == EEXIST) continue;
        if (error == 0) asideName = candidate;
        return error;
    }
    return EEXIST;
}

}  // namespace vz
