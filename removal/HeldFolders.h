#pragma once
// Folder by folder: the folders a removal run reached last stay open, and the next file in one
// of them is reached through that very descriptor, not by walking its path from "/" again.
// A folder swapped for a link after it was reached is still never followed: the run acts in
// the folder it reached and checked.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/FolderHandle.h"

namespace vz {

class HeldFolders {
public:
    explicit HeldFolders(std::size_t capacity) : capacity_(capacity) {}

    // What OpenParentFolder(path) gives, its folder a descriptor of its own; the folder is
    // walked to only when it is not held yet. Safe to call from several threads.
    ParentFolder OpenParent(const std::string& path);

private:
    struct Held {
        FolderHandle folder;
        std::vector<FolderIdentity> through;
        std::uint64_t used = 0;
    };
    void DropLeastUsed();

    std::size_t capacity_;
    std::uint64_t clock_ = 0;
    std::unordered_map<std::string, Held> held_;
    std::unique_ptr<std::mutex> mutex_ = std::make_unique<std::mutex>();  // movable
};

}  // namespace vz
