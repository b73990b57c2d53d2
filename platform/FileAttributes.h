#pragma once
// A file's extended attributes and who may do what with it. The kernel keeps a file's POSIX
// ACL as the attribute system.posix_acl_access, so the ACL travels with the attributes and
// is compared as their bytes (which the kernel stores in one canonical order).
#include <sys/types.h>

#include <string>
#include <vector>

namespace vz {

inline constexpr const char* AccessAclAttribute = "system.posix_acl_access";

struct ExtendedAttribute {
    std::string name, value;
};

// Every extended attribute of the open file `fd` the caller may read; none where the file
// system has none. 0 or the errno.
int ReadAttributes(int fd, std::vector<ExtendedAttribute>& attributes);

// Gives the open file `to` the attributes of the open file `from` and no others (an ACL the
// new file took from its folder goes). 0, or the errno of the first that could not be
// written or removed, with its name in `failed`.
int CopyAttributes(int from, int to, std::string& failed);

// What decides who may read, write or run a file.
struct FileAccess {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;  // the permission bits with set-user-ID, set-group-ID and sticky
    std::string acl;  // system.posix_acl_access as stored; "" when the bits say it all
};

// Of the open file `fd`. 0 or the errno.
int ReadFileAccess(int fd, FileAccess& access);

}  // namespace vz
