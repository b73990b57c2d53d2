// Times one scan of DIR and then the folder groups found from it, in one process: the groups'
// share of the scan's time, and how far they raise the peak resident memory the scan reached.
//   folder_groups_bench DIR...
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "results/FolderGroups.h"
#include "search/NoProgress.h"
#include "search/ScanPipeline.h"

namespace {

long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> folders(argv + 1, argv + argc);
    vz::ScanSettings settings;
    vz::NoProgress observer;
    vz::ScanResult result;
    vz::FolderCensus census;
    auto start = std::chrono::steady_clock::now();
    {  // as vevizodav-scan does, the records go before the groups are looked for
        vz::CandidateLists lists;
        lists.census = &census;
        vz::ScanPipeline(settings, observer, observer).Run(folders, lists, result);
    }
    const double scan = SecondsSince(start);
    const long scanPeak = PeakKilobytes();
    start = std::chrono::steady_clock::now();
    const std::vector<vz::FolderGroup> groups = vz::FindFolderGroups(
        result, census, vz::DefaultKeepPriorities(), vz::WalkedFolderPaths(folders));
    const double found = SecondsSince(start);
    const long peak = PeakKilobytes();
    std::printf("files %zu, folders %zu, folder groups %zu\n", result.files.size(),
                census.folders.size(), groups.size());
    std::printf(
        "scan %.2f s, peak %ld KB; folder groups %.3f s (%.1f%% of the scan), peak +%ld KB "
        "(%.1f%%)\n",
        scan, scanPeak, found, found * 100 / scan, peak - scanPeak,
        (peak - scanPeak) * 100.0 / scanPeak);
    return 0;
}
