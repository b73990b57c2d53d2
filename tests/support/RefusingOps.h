/*
 * Forwards removals to RemovalOps, except that the one refused path gets EACCES without the base
 * class being called. Requests are recorded in order before that decision, so refused ones are
 * listed too.
 */
#pragma once
// The system's removal calls, except that removing or trashing one path is refused.
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "removal/FileRemoval.h"

namespace vz::test {

class RefusingOps : public RemovalOps {
public:
    explicit RefusingOps(std::string refused) : refused_(std::move(refused)) {}

    int Unlink(const FolderHandle& folder, const std::string& name,
               const std::string& path) override {
        asked.push_back(path);
        // The match is on the exact text of the path; another spelling of the same file goes
        // through.
        return path == refused_ ? EACCES : RemovalOps::Unlink(folder, name, path);
    }
    TrashResult Trash(const FolderHandle& folder, const std::string& name, const std::string& path,
                      TrashFolder& trash) override {
        asked.push_back(path);
        if (path != refused_) return RemovalOps::Trash(folder, name, path, trash);
        // Only the error is set; the other fields keep their initial values.
        TrashResult refused;
        refused.error = EACCES;
        return refused;
    }

    std::vector<std::string> asked;

private:
    std::string refused_;
};

}  // namespace vz::test
