#include "platform/FileRemoval.h"

#include <unistd.h>

namespace vz {

namespace {

bool Act(const std::string& path, RemovalAct act, RemovalOps& ops) {
    switch (act) {
        case RemovalAct::Delete:
            return ops.Unlink(path) == 0;
    }
    return false;
}

}  // namespace

bool SystemRemovalOps::Lstat(const std::string& path, EntryKind& kind, FileStamp& stamp) {
    return StatPath(path, kind, stamp);
}

int SystemRemovalOps::Unlink(const std::string& path) {
    return ::unlink(path.c_str());
}

RemovalOps& SystemRemoval() {
    static SystemRemovalOps ops;
    return ops;
}

RemovalResult RemoveRecordedFile(const std::string& path, const FileStamp& recorded,
                                 RemovalOps& ops, RemovalAct act) {
    EntryKind kind = EntryKind::Other;
    FileStamp now;
    if (!ops.Lstat(path, kind, now)) return RemovalResult::Failed;
    if (kind != EntryKind::RegularFile) return RemovalResult::NotRegular;
    if (now != recorded) return RemovalResult::Changed;
    return Act(path, act, ops) ? RemovalResult::Removed : RemovalResult::Failed;
}

}  // namespace vz
