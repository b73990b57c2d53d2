/*
 * Answers who the program runs as and where that user's home is, and opens, checks or creates
 * folders by full path. Ownership and write checks go by the effective user, as the kernel does
 * for file access. Failures come back as errno values, or as false from the yes-or-no checks.
 */
#include "platform/UserPaths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace vz {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
}

uid_t UserId() {
    return ::geteuid();
}

std::string UserName(uid_t user) {
    passwd entry;
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // The name found points into `buffer`, so it is returned as a copy; an entry too big for the
    // buffer falls back to the number.
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr)
        return found->pw_name;
    return std::to_string(user);
}

int StatFollowingLinks(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0 ? 0 : errno;
}

int OpenFolderFollowingLinks(const std::string& path, FolderHandle& folder) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    folder = FolderHandle(UniqueFd(fd));
    return 0;
}

int MakeFolders(const std::string& path, mode_t mode) {
    // Starting at 1 skips the root slash: "/a/b" makes "/a", then "/a/b" once no slash is left.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) return errno;
        if (slash == std::string::npos) return 0;
    }
}

int MakeOwnFolders(const std::string& path, mode_t mode) {
    // Owner of the last folder passed, which decides whether the next may be made in it. Root
    // making "/home/ann/x" under a folder of uid 1000 gets EPERM; uid 1000 itself may.
    uid_t parent = 0;  // of "/"
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        struct stat st;
        if (::stat(folder.c_str(), &st) == 0) {
            parent = st.st_uid;
        } else if (errno != ENOENT) {
            return errno;
        } else if (parent != UserId() && parent != 0) {
            return EPERM;
        } else if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) {
            return errno;
        } else {
            parent = UserId();
        }
        if (slash == std::string::npos) return 0;
    }
}

bool OwnedByAnotherUser(const std::string& path) {
    struct stat st;
    // A path that cannot be looked at also gives false.
    return ::stat(path.c_str(), &st) == 0 && st.st_uid != UserId();
}

bool MayWriteIn(const std::string& folder) {
    // Without AT_EACCESS the real user would be checked instead.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
}

std::uint32_t FreshNonce() {
    std::uint32_t nonce = 0;
    if (::getrandom(&nonce, sizeof nonce, GRND_NONBLOCK) == sizeof nonce) return nonce;
    // No entropy yet this early after boot: clashes are still caught, just less unlikely.
    static std::atomic<std::uint32_t> counter{0};
    // The counter keeps nonces apart within one process and second.
    return static_cast<std::uint32_t>(::getpid()) * 2654435761u ^
           static_cast<std::uint32_t>(std::time(nullptr)) ^ counter++;
}

}  // namespace vz
