#pragma once
// Removing a file a scan recorded: what stands at its path is looked at again, and only a
// regular file that is still the one recorded is removed.
#include <string>

#include "platform/DirListing.h"

namespace vz {

enum class RemovalResult { Removed, Changed, NotRegular, Failed };

// What is done to a file found as it was recorded.
enum class RemovalAct { Delete };

// Every file-system call a removal makes. The window and the command line hand in the
// system's calls; tests hand in their own to make one fail.
class RemovalOps {
public:
    virtual ~RemovalOps() = default;
    // Looks at a path without following a final link; false when nothing can be seen there.
    virtual bool Lstat(const std::string& path, EntryKind& kind, FileStamp& stamp) = 0;
    // 0, or -1 with errno set, as unlink returns.
    virtual int Unlink(const std::string& path) = 0;
};

class SystemRemovalOps : public RemovalOps {
public:
    bool Lstat(const std::string& path, EntryKind& kind, FileStamp& stamp) override;
    int Unlink(const std::string& path) override;
};

// One instance serves every caller: the system's calls hold no state.
RemovalOps& SystemRemoval();

RemovalResult RemoveRecordedFile(const std::string& path, const FileStamp& recorded,
                                 RemovalOps& ops, RemovalAct act = RemovalAct::Delete);

}  // namespace vz
