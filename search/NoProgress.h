#pragma once
// For a search nobody watches: the walk runs to its end and progress goes nowhere. The headless
// tool and the tests override only what they need.
#include <string>

#include "grouping/ListDuplicates.h"
#include "walk/ScanFolder.h"

namespace vz {

class NoProgress : public ScanObserver, public GroupingObserver {
public:
    void ShowFolder(const std::string&) override {}
    void ShowFile(const std::string&) override {}
    void ProcessPendingEvents() override {}
    bool ScanRunning() override { return true; }
    void FolderMissing(const std::string&) override {}

    void SetProgressVisible(bool) override {}
    void SetProgress(int) override {}
};

}  // namespace vz
