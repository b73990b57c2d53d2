/*
 * Prepares a list read from disk before it is acted on. LeaveOutUnvouched drops the rows that
 * cannot be relied on and refreshes the stamps of the others it finds on disk, KeepProtected
 * shields whole folders and reports which marked files that saves, and ParseKeepRule reads the
 * rule's word.
 */
#include "removal/ListedRemoval.h"

#include <algorithm>

#include "platform/FileStamps.h"
#include "removal/FileRemoval.h"

namespace vz {

namespace {

// Why the file listed as `file` is not to be acted on, or "".
std::string Unvouched(ListedFiles& list, std::uint32_t file, bool stampsNeeded) {
    // The binary search needs `inexact` in ascending order, with indexes that still match
    // result.files.
    if (std::binary_search(list.inexact.begin(), list.inexact.end(), file))
        return "its path is not written exactly in the list";
    if (!list.stamped && !stampsNeeded) return "";
    ResultFile& listed = list.result.files[file];
    FileStamp now;
    if (!StatFile(list.result.Path(file), now)) return "";  // removal tells what is wrong
    // Compared before the listed stamp is overwritten below. Only whole seconds count, as the list
    // holds no finer time.
    if (list.stamped && (now.size != listed.stamp.size || now.mtimeSec != listed.stamp.mtimeSec))
        return "it changed since the list was made";
    listed.stamp = now;
    return "";
}

}  // namespace

std::vector<LeftOut> LeaveOutUnvouched(ListedFiles& list, bool stampsNeeded) {
    std::vector<LeftOut> left;
    std::vector<std::size_t> gone;
    for (std::uint32_t file = 0; file < list.result.files.size(); ++file) {
        std::string reason = Unvouched(list, file, stampsNeeded);
        if (reason.empty()) continue;
        left.push_back(
            {list.result.Path(file), list.result.files[file].checked, std::move(reason)});
        // Removal waits until the loop is over, so the indexes in `gone` and `inexact` stay valid
        // while files are being judged.
        gone.push_back(file);
    }
    list.result.RemoveFiles(gone);
    // Its indexes referred to the files before the removal, and each file it named has just been
    // taken out.
    list.inexact.clear();
    return left;
}

std::vector<LeftOut> KeepProtected(ListedFiles& list, std::vector<FolderIdentity> folders) {
    ScanResult& result = list.result;
    // The marks are copied before Protect runs, so the report goes by what the list had marked,
    // whatever Protect does to them.
    std::vector<bool> checked;
    for (const ResultFile& file : result.files) checked.push_back(file.checked);
    result.Protect(std::move(folders));
    std::vector<LeftOut> kept;
    for (std::size_t i = 0; i < result.files.size(); ++i)
        if (checked[i] && result.Protected(i))
            kept.push_back({result.Path(i), true, RemovalReason(RemovalResult::Protected, 0)});
    return kept;
}

// The word must match exactly; `rule` is left untouched when none does.
bool ParseKeepRule(const std::string& word, KeepRule& rule) {
    const struct {
        const char* word;
        KeepRule rule;
    } rules[] = {{"first", KeepRule::First},
                 {"oldest", KeepRule::Oldest},
                 {"newest", KeepRule::Newest},
                 {"shortest-path", KeepRule::ShortestPath}};
    for (const auto& r : rules)
        if (word == r.word) {
            rule = r.rule;
            return true;
        }
    return false;
}

}  // namespace vz
