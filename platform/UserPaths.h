#pragma once
// Places reached by path from the start, links followed: the user's own folders and the
// folders a scan is given. Links below them are never followed (see FolderHandle).
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/FolderHandle.h"

namespace vz {

std::string HomeFolder();          // $HOME when absolute, else the account's home, else "/"
uid_t UserId();                    // the user the program runs as
std::string UserName(uid_t user);  // the account's name, else the number

// Each returns 0 or the errno of the call that failed.
int StatFollowingLinks(const std::string& path, struct stat& st);
int OpenFolderFollowingLinks(const std::string& path, FolderHandle& folder);
// Every folder along `path` (itself included) made `mode` where missing: mkdir -p.
int MakeFolders(const std::string& path, mode_t mode);
// The same, but a folder is made only inside one of the user's own or root's (root only in its
// own): EPERM rather than a folder of root's in a home root was pointed at.
int MakeOwnFolders(const std::string& path, mode_t mode);
// Whether `path` exists and belongs to someone other than the user the program runs as.
bool OwnedByAnotherUser(const std::string& path);
bool MayWriteIn(const std::string& folder);  // for the user the program runs as

// A number no other process is likely to pick at the same moment.
std::uint32_t FreshNonce();

}  // namespace vz
