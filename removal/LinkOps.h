#pragma once
// Every file-system call a replacement by a hard link or a clone makes beyond those of a
// removal. The window and vevizodav-remove use the system's calls (this class as it stands);
// tests override one to make that step fail.
#include <sys/stat.h>

#include <string>

#include "platform/ContentSharing.h"
#include "platform/FileAttributes.h"
#include "removal/FileRemoval.h"
#include "removal/SetAside.h"

namespace vz {

class LinkOps : public RemovalOps {
public:
    // `path` is the checked file's, for tests to pick a file by.
    virtual int MakeLink(const FolderHandle& from, const std::string& name, const FolderHandle& to,
                         const std::string& forName, const std::string& path,
                         std::string& newName) {
        (void)path;
        return LinkUnderFreshName(from, name, to, forName, newName);
    }
    virtual int MakeReflink(int source, const FolderHandle& to, const std::string& forName,
                            const std::string& path, std::string& newName, UniqueFd& reflink) {
        (void)path;
        return ReflinkUnderFreshName(source, to, forName, newName, reflink);
    }
    virtual int KeepMetadata(int fd, const struct stat& from, const std::string& path) {
        (void)path;
        return TakeOwnerModeAndTimes(fd, from);
    }
    // After KeepMetadata: a change of owner drops a file's capabilities.
    virtual int KeepAttributes(int from, int to, const std::string& path, std::string& failed) {
        (void)path;
        return CopyAttributes(from, to, failed);
    }
    virtual int Exchange(const FolderHandle& folder, const std::string& a, const std::string& b,
                         const std::string& path) {
        (void)path;
        return ExchangeEntries(folder, a, b);
    }
};

LinkOps& SystemLinking();

}  // namespace vz
