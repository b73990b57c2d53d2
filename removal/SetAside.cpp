/*
 * Gives a file, a hard link or a clone a temporary name in a folder without replacing what is
 * there. The three operations share one pattern: draw a random name, try it, and draw again only
 * on EEXIST. The output name is set only on success.
 */
#include "removal/SetAside.h"

#include <cerrno>
#include <climits>
#include <utility>

#include "platform/ContentSharing.h"
#include "platform/UserPaths.h"

namespace vz {

namespace {

constexpr const char* Marker = ".vevizodav-";
constexpr std::size_t MarkerLength = 11;
constexpr std::size_t NonceDigits = 8;
// Bounds the retries; when every name drawn is taken, the caller gets EEXIST.
constexpr int MaxNameAttempts = 100;

}  // namespace

std::string SetAsideName(const std::string& name, std::uint32_t nonce) {
    // With a NAME_MAX of 255 this leaves 235 bytes of the name: 1 + 235 + 11 + 8 = 255. A longer
    // name loses its end, never the marker or the nonce.
    const std::size_t room = NAME_MAX - 1 - MarkerLength - NonceDigits;
    std::string aside = "." + name.substr(0, room) + Marker;
    // Highest four bits first, with zeros kept, so 0x1a2b is written "00001a2b".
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
        if (error == EEXIST) continue;
        if (error == 0) asideName = candidate;
        return error;
    }
    return EEXIST;
}

int LinkUnderFreshName(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                       const std::string& forName, std::string& newName) {
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const std::string candidate = FreshSetAsideName(forName);
        const int error = LinkEntry(from, name, to, candidate);
        if (error == EEXIST) continue;
        if (error == 0) newName = candidate;
        return error;
    }
    return EEXIST;
}

int ReflinkUnderFreshName(int source, const FolderHandle& to, const std::string& forName,
                          std::string& newName, UniqueFd& reflink) {
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const std::string candidate = FreshSetAsideName(forName);
        UniqueFd fd;
        // Creating the file is what claims the name. Mode 0600 keeps group and others out of it
        // until the caller sets its final mode.
        const int error = to.CreateNewFile(candidate, 0600, fd);
        if (error == EEXIST) continue;
        if (error != 0) return error;
        // The name was claimed by this call, so on failure the new file is closed and unlinked
        // here. Such an error is returned at once, since another name would not help.
        if (const int reflinkError = ReflinkContents(source, fd.Get())) {
            fd.Reset();
            to.Unlink(candidate);
            return reflinkError;
        }
        newName = candidate;
        reflink = std::move(fd);
        return 0;
    }
    return EEXIST;
}

}  // namespace vz
