/*
 * Plans and carries out the removal of whole checked folders. Planner turns the folder groups into
 * CheckedFolder entries, refuses those that overlap the kept folder or one another, and pairs each
 * file it can with a copy under the kept folder. ActOnCheckedFolders then takes the entries in
 * order: the paired files are acted on, and after a delete or a move to the trash the emptied
 * folders are pruned upwards. Files without a pair are never acted on, and their presence keeps
 * their folders in place. Folder paths end with '/' throughout the plan, and the prefix tests rely
 * on it.
 */
#include "removal/FolderRemoval.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string_view>
#include <unordered_map>

#include "removal/CheckedCopies.h"
#include "removal/CleanupJournal.h"
#include "removal/EmptyFolders.h"

namespace vz {

namespace {

constexpr std::size_t None = static_cast<std::size_t>(-1);

// The closing '/' keeps "/a/bc/" from counting as under "/a/b/". A folder counts as under itself.
bool Under(std::string_view path, std::string_view folder) {  // folder ends with '/'
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0;
}

// "/a/b/" gives "/a/", then "/", then an empty view, which is what ends the loops that climb with
// it. The search starts before the closing slash, which would otherwise be found first.
std::string_view ParentPath(std::string_view path) {  // of a path ending with '/'
    if (path.size() < 2) return {};
    const std::size_t cut = path.rfind('/', path.size() - 2);
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

// The root stays "/" rather than becoming an empty path.
std::string WithoutSlash(const std::string& folder) {
    return folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
}

// Builds the plan in a fixed order: the entries first, then the refusals, then the pairs, since
// OwnerOf gives no files to a refused folder. It keeps references to the scan result and the
// census, so both must outlive it.
class Planner {
public:
    Planner(const ScanResult& result, const FolderCensus& census, bool recorded)
        : result_(result), census_(census), recorded_(recorded) {}

    std::vector<CheckedFolder> Plan(const std::vector<FolderGroup>& groups) {
        AddFolders(groups);
        RefuseNested();
        PairListedFiles();
        PairEmptyFiles();
        return std::move(plan_);
    }

private:
    void AddFolders(const std::vector<FolderGroup>& groups);
    void RefuseNested();
    // The checked folder holding `folder` (ending with '/'), the topmost when nested.
    std::size_t OwnerOf(std::string_view folder) const;
    void PairListedFiles();
    void PairEmptyFiles();
    GroupMember Member(std::size_t file, bool checked) const;

    const ScanResult& result_;
    const FolderCensus& census_;
    const bool recorded_;
    std::vector<CheckedFolder> plan_;
    std::unordered_map<std::string_view, std::size_t> at_;
};

// The first member of a group is the folder that stays; each other checked member gets an entry. A
// refused folder is entered too, so that its reason reaches the outcome.
void Planner::AddFolders(const std::vector<FolderGroup>& groups) {
    for (const FolderGroup& group : groups) {
        if (group.members.empty()) continue;
        const FolderMember& kept = group.members.front();
        for (std::size_t m = 1; m < group.members.size(); ++m) {
            const FolderMember& member = group.members[m];
            if (!member.checked) continue;
            CheckedFolder folder{member.path, kept.path, {}, {}, 0, 0, true, {}};
            if (kept.checked)
                folder.refusal = "the folder that stays, " + kept.path + ", is checked too";
            else if (Under(member.path, kept.path))
                folder.refusal = "it lies inside the folder that stays, " + kept.path;
            else if (Under(kept.path, member.path))
                folder.refusal = "it holds the folder that stays, " + kept.path;
            plan_.push_back(std::move(folder));
        }
    }
    plan_.reserve(plan_.size());
    // The keys are views into the paths held by plan_, so the index is filled only once no more
    // entries are added; a reallocation could leave the views dangling. When a path occurs twice,
    // the first entry keeps the key.
    for (std::size_t k = 0; k < plan_.size(); ++k) at_.emplace(plan_[k].path, k);
}

// Climbs from the parent, so that a folder does not find itself, and stops at the nearest checked
// folder above. A refusal given earlier is kept.
void Planner::RefuseNested() {
    for (CheckedFolder& folder : plan_) {
        for (std::string_view up = ParentPath(folder.path); !up.empty(); up = ParentPath(up)) {
            const auto outer = at_.find(up);
            if (outer == at_.end()) continue;
            if (folder.refusal.empty())
                folder.refusal = "it lies inside the checked folder " + std::string(up);
            break;
        }
    }
}

// Climbs to the top and lets each match replace the last, so the outermost checked folder wins.
// When that one is refused the answer is None, and nothing beneath it is paired.
std::size_t Planner::OwnerOf(std::string_view folder) const {
    std::size_t owner = None;
    for (std::string_view up = folder; !up.empty(); up = ParentPath(up))
        if (const auto at = at_.find(up); at != at_.end()) owner = at->second;
    return owner != None && plan_[owner].refusal.empty() ? owner : None;
}

// A counterpart may be the copy of files in several folders: a hard link to it from one changes
// its stamp before the next is compared with it, so only its bytes are relied on.
GroupMember Planner::Member(std::size_t file, bool checked) const {
    GroupMember member{result_.Path(file), checked, std::nullopt};
    // With a stamp, the act can tell that the file changed since the scan; without one, that check
    // is not asked for.
    if (recorded_ && checked) member.recorded = result_.files[file].stamp;
    return member;
}

void Planner::PairListedFiles() {
    // Worked out once per folder, so that the climb is not repeated for each file in it.
    std::vector<std::size_t> ownerOf(result_.folders.size(), None);
    for (std::size_t f = 0; f < result_.folders.size(); ++f)
        ownerOf[f] = OwnerOf(result_.folders[f]);
    for (std::size_t i = 0; i < result_.files.size(); ++i) {
        const std::size_t owner = ownerOf[result_.files[i].folder];
        if (owner == None || result_.files[i].catalogue) continue;
        CheckedFolder& folder = plan_[owner];
        // Counted before a counterpart is looked for, so files that end up without one are
        // included.
        folder.listedBytes += static_cast<std::uint64_t>(result_.files[i].stamp.size);
        const std::string path = result_.Path(i);
        // The same relative path under the kept folder: with "/a/" checked and "/b/" kept,
        // "/a/x/f" looks for "/b/x/f".
        const std::string same = folder.kept + path.substr(folder.path.size());
        const ResultGroup& group = result_.GroupOf(i);
        std::size_t counterpart = None;
        for (std::uint32_t j = group.begin; j < group.end && counterpart == None; ++j)
            if (!result_.files[j].catalogue && result_.Path(j) == same) counterpart = j;
        // Runs only when the same relative path gave nothing, and takes the first copy in group
        // order that lies under the kept folder.
        for (std::uint32_t j = group.begin; j < group.end && counterpart == None; ++j)
            if (!result_.files[j].catalogue && Under(result_.FolderOf(j), folder.kept))
                counterpart = j;
        // A file without a counterpart is left out of the plan, and so is not touched.
        if (counterpart != None)
            folder.files.push_back({Member(i, true), Member(counterpart, false),
                                    static_cast<std::uint32_t>(i),
                                    static_cast<std::uint32_t>(counterpart)});
    }
}

// Empty files come from the census instead of the scan's groups, so they are matched by name
// alone. The index covers every walked folder, since a counterpart may lie anywhere under the kept
// one.
void Planner::PairEmptyFiles() {
    // Where each empty file's name is found, by folder.
    std::unordered_map<std::string_view, std::vector<std::string_view>> emptyNamed;
    for (const CensusFolder& walked : census_.folders)
        for (const std::string& name : walked.emptyFiles) emptyNamed[name].push_back(walked.path);
    std::unordered_map<std::string_view, bool> seen;
    for (const CensusFolder& walked : census_.folders) {
        // A second visit would count the folder's files again and pair its empty files twice.
        if (!seen.emplace(walked.path, true).second) continue;  // reached twice
        const std::size_t owner = OwnerOf(walked.path);
        if (owner == None) continue;
        CheckedFolder& folder = plan_[owner];
        folder.folders.push_back(walked.path);
        folder.walkedFiles += walked.files;
        // One folder that is not whole makes the entry so for good, whatever the later ones say.
        folder.whole = folder.whole && walked.whole;
        const std::string sameFolder = folder.kept + walked.path.substr(folder.path.size());
        for (const std::string& name : walked.emptyFiles) {
            const std::vector<std::string_view>& holders = emptyNamed[name];
            std::string_view counterpart;
            // The folder at the same relative path is preferred; the loop after it fills in only
            // when that one holds no empty file of this name.
            for (const std::string_view holder : holders)
                if (holder == sameFolder) counterpart = holder;
            for (const std::string_view holder : holders)
                if (counterpart.empty() && Under(holder, folder.kept)) counterpart = holder;
            if (counterpart.empty()) continue;
            folder.files.push_back(
                {GroupMember{walked.path + name, true, std::nullopt},
                 GroupMember{std::string(counterpart) + name, false, std::nullopt}, NotListed,
                 NotListed});
        }
    }
}

// The regular files under the folder now that no act took: without a proven copy, they stay.
std::vector<std::string> FilesNotActedOn(const CheckedFolder& folder,
                                         const FolderOutcome& outcome) {
    std::unordered_map<std::string_view, bool> acted;
    for (const auto& [path, result] : outcome.files) acted.emplace(path, true);
    std::vector<std::string> files;
    std::error_code error;
    namespace fs = std::filesystem;
    for (fs::recursive_directory_iterator it(folder.path, error), end; !error && it != end;
         it.increment(error)) {
        // is_regular_file follows links, so a link to a regular file has to be ruled out
        // separately.
        if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
        const std::string path = it->path().string();
        if (acted.count(path) == 0) files.push_back(path);
    }
    // Directory iteration has no set order; sorting makes the list repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// Acts on one folder's files, a group per counterpart, as on a group of checked copies.
void ActOnFiles(const CheckedFolder& folder, const ActRequest& request, RemovalOps& removing,
                LinkOps& linking, FolderOutcome& outcome) {
    // Files sharing a counterpart form one group with that counterpart first and unchecked. Three
    // files paired with one copy thus make a group of four, acted on in a single call.
    std::map<std::string, std::vector<GroupMember>> byCounterpart;
    for (const FolderFile& file : folder.files) {
        std::vector<GroupMember>& group = byCounterpart[file.counterpart.path];
        if (group.empty()) group.push_back(file.counterpart);
        group.push_back(file.file);
    }
    for (const auto& [counterpart, group] : byCounterpart) {
        const std::vector<ActResult> results =
            ActOnCheckedCopies(group, request, removing, linking);
        // Results line up with the group, whose entry 0 is the counterpart that stays, so
        // reporting starts at 1.
        for (std::size_t k = 1; k < group.size(); ++k)
            outcome.files.emplace_back(group[k].path, results[k]);
    }
}

FolderOutcome ActOnFolder(const CheckedFolder& folder, const ActRequest& request,
                          RemovalOps& removing, LinkOps& linking, FolderPruning& pruning) {
    FolderOutcome outcome;
    if (!folder.refusal.empty()) {
        outcome.reason = folder.refusal;
        return outcome;
    }
    ActRequest each = request;
    // Pruning is switched off for the single files, since it is done once for the whole folder
    // after they have all been acted on.
    each.pruneEmptyFolders = false;  // up to this folder only, below
    each.pruning = nullptr;
    const bool empties = request.act == CopyAct::Remove || request.act == CopyAct::Trash;
    const std::string self = WithoutSlash(folder.path);
    const std::size_t slash = self.find_last_of('/');
    // The folder just above, where pruning has its limit: "/data/a" gives "/data", and "/a" gives
    // "/".
    const std::string above =
        slash == 0 || slash == std::string::npos ? "/" : self.substr(0, slash);
    std::vector<std::string> files;
    for (const FolderFile& file : folder.files) files.push_back(file.file.path);
    if (empties && request.journal != nullptr && !request.dryRun) {
        // The sub-folders that hold no file are worked in too: an undo makes them again.
        std::vector<JournalEntry> none;
        std::vector<std::string> walked;
        for (const std::string& path : folder.folders) walked.push_back(WithoutSlash(path));
        // Done before any file is touched, so a journal that cannot be written leaves the folder
        // as it was.
        if (!request.journal->Intend(none, walked)) {
            outcome.reason = "the journal " + request.journal->Path() + " cannot be written";
            return outcome;
        }
    }
    if (empties) {
        pruning.protectedFolders = removing.ProtectedFolders();
        // Has to come before the acts, because removing an entry changes the modification time of
        // the folder that held it.
        NoteFolderTimes(files, above, pruning);
        NoteFolderTimes(folder.folders, above, pruning);
    }
    ActOnFiles(folder, each, removing, linking, outcome);
    std::size_t stayed = 0;
    std::vector<std::string> went;
    for (const auto& [path, result] : outcome.files) {
        // A dry run's WouldDo counts as gone, so the pruning below can report the folders that
        // would go.
        if (result.outcome == ActOutcome::Done || result.outcome == ActOutcome::WouldDo)
            went.push_back(path);
        else
            ++stayed;
    }
    if (empties) {
        pruning.journal = request.journal;
        pruning.dryRun = request.dryRun;
        // A folder path ending with '/' stands for the folder itself: the sub-folders that
        // held no file, walked as empty, go too.
        std::vector<std::string> seeds = went;
        seeds.insert(seeds.end(), folder.folders.begin(), folder.folders.end());
        outcome.pruned = PruneEmptyFolders(seeds, above, pruning);
        // Compared with self, which has no closing slash, as folder.path would not match the
        // pruned paths.
        for (const std::string& pruned : outcome.pruned)
            outcome.gone = outcome.gone || pruned == self;
    }
    if (outcome.gone) return outcome;
    if (!empties) {
        outcome.reason = "its files now share their copies' content";
        return outcome;
    }
    // Looked up on disk after the acts, so it also finds files that appeared since the scan. Files
    // acted on are skipped here and counted in stayed instead, so none is counted twice: 2 that
    // stayed and 1 unproven give "3 of its files stayed".
    outcome.unproven = FilesNotActedOn(folder, outcome);
    if (stayed + outcome.unproven.size() > 0)
        outcome.reason = std::to_string(stayed + outcome.unproven.size()) + " of its files stayed";
    else
        outcome.reason = "it still holds what the scan did not list";
    return outcome;
}

}  // namespace

std::vector<CheckedFolder> PlanFolderRemoval(const ScanResult& result, const FolderCensus& census,
                                             const std::vector<FolderGroup>& groups,
                                             bool recorded) {
    return Planner(result, census, recorded).Plan(groups);
}

std::vector<FolderOutcome> ActOnCheckedFolders(const std::vector<CheckedFolder>& folders,
                                               const ActRequest& request, RemovalOps& removing,
                                               LinkOps& linking) {
    FolderPruning ownPruning;
    // A caller's pruning state is shared by all the folders of the run and outlives it; otherwise
    // a local one serves this call.
    FolderPruning& pruning = request.pruning != nullptr ? *request.pruning : ownPruning;
    std::vector<FolderOutcome> outcomes;
    outcomes.reserve(folders.size());
    for (const CheckedFolder& folder : folders)
        outcomes.push_back(ActOnFolder(folder, request, removing, linking, pruning));
    return outcomes;
}

}  // namespace vz
