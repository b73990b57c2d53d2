/*
 * Decides which file of each group of copies is kept, and checks the others. CopyRanker turns the
 * priorities into a row of numbers per file, and GroupOrder sorts a group by those rows, with the
 * path as the last tie-break. OrderCopies also moves the files into that order, while
 * KeepByPriorities leaves them where they are and sets only the checks. Both build one ranker for
 * the whole result and reuse one GroupOrder from group to group.
 */
#include "results/CopyOrder.h"

#include <algorithm>
#include <numeric>

#include "results/CopyMarks.h"

namespace vz {

namespace {

bool IsUnder(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    return folder.back() == '/' || (path.size() > folder.size() && path[folder.size()] == '/');
}

// The first listed folder that matches wins, even if a later one is nested deeper. A path under
// none gets folders.size(), which ranks it after all the listed ones: with "/a" and "/b" listed,
// "/b/x/" gives 1 and "/c/" gives 2.
std::size_t ListedFolderOf(const std::string& path, const std::vector<std::string>& folders) {
    for (std::size_t k = 0; k < folders.size(); ++k)
        if (IsUnder(path, folders[k])) return k;
    return folders.size();
}

std::int64_t CharacterCount(const std::string& bytes) {
    std::int64_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte "é" counts as
    // one character.
    for (const char byte : bytes)
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
    return count;
}

// Folder + name against folder + name, as the joined bytes compare, without joining them.
bool PathBefore(const ScanResult& result, std::uint32_t a, std::uint32_t b) {
    const std::string& folderA = result.FolderOf(a);
    const std::string& folderB = result.FolderOf(b);
    const std::string& nameA = result.files[a].name;
    const std::string& nameB = result.files[b].name;
    // Reads byte k of the joined path: with folder "/a/" and name "b", k = 3 is name[0]. Bytes are
    // compared unsigned, so those above 0x7F sort after ASCII whether or not char is signed.
    const auto at = [](const std::string& folder, const std::string& name, std::size_t k) {
        return static_cast<unsigned char>(k < folder.size() ? folder[k] : name[k - folder.size()]);
    };
    const std::size_t sizeA = folderA.size() + nameA.size(), sizeB = folderB.size() + nameB.size();
    const std::size_t common = std::min(sizeA, sizeB);
    for (std::size_t k = 0; k < common; ++k) {
        const unsigned char x = at(folderA, nameA, k), y = at(folderB, nameB, k);
        if (x != y) return x < y;
    }
    return sizeA < sizeB;
}

// Each copy's ranks, one per rule that is on, lowest first; what depends only on the folder is
// worked out once per folder.
class CopyRanker {
public:
    CopyRanker(const ScanResult& result, const KeepPriorities& priorities,
               const std::vector<std::string>& folders)
        : result_(result), folders_(folders) {
        for (const KeepPriority& priority : priorities) {
            if (!priority.on) continue;
            // The path settles every tie that is left anyway, so rules placed after it could
            // decide nothing. A path rule that is off is skipped above and does not end the list.
            if (priority.rule == PriorityRule::Path) break;
            rules_.push_back(priority);
            needsPath_ = needsPath_ || priority.rule == PriorityRule::Prefer ||
                         priority.rule == PriorityRule::Avoid;
        }
        // The vectors filled here run parallel to result.folders, so a file's folder number
        // indexes them directly.
        for (const std::string& folder : result.folders) {
            const std::size_t listed = ListedFolderOf(folder, folders);
            folderRank_.push_back(static_cast<std::int64_t>(listed));
            hidden_.push_back(
                InHiddenFolder(folder, listed < folders.size() ? folders[listed] : std::string()));
            characters_.push_back(CharacterCount(folder));
            depth_.push_back(std::count(folder.begin(), folder.end(), '/'));
        }
    }

    // The extra place is for the protected rank that RankInto writes ahead of the rules; the two
    // must stay in step, or rows would overlap.
    std::size_t Width() const { return rules_.size() + 1; }

    void RankInto(std::uint32_t file, std::int64_t* ranks) const {
        // Coming first, this outweighs every rule: a protected file is sorted before the others of
        // its group.
        const ResultFile& copy = result_.files[file];
        *ranks++ = result_.Protected(file) ? 0 : 1;
        const std::string path = needsPath_ ? result_.Path(file) : std::string();
        for (const KeepPriority& priority : rules_) *ranks++ = Rank(priority, file, copy, path);
    }

private:
    std::int64_t Rank(const KeepPriority& priority, std::uint32_t file, const ResultFile& copy,
                      const std::string& path) const {
        const std::uint32_t folder = copy.folder;
        switch (priority.rule) {
            case PriorityRule::FolderOrder:
                // With no listed folders the file's place in its group is the rank. No two files
                // tie on that, so the rules after this one have no say.
                return folders_.empty() ? file - result_.GroupOf(file).begin : folderRank_[folder];
            case PriorityRule::NotHidden:
                return hidden_[folder] ? 1 : 0;
            case PriorityRule::NoCopyMark:
                return HasCopyMark(copy.name) ? 1 : 0;
            case PriorityRule::Oldest:
                // Seconds and nanoseconds become one number, so files changed within the same
                // second still differ: 5 s and 20 ns give 5000000020. Newest negates it because
                // the lowest rank wins.
                return copy.stamp.mtimeSec * 1000000000 + copy.stamp.mtimeNsec;
            case PriorityRule::Newest:
                return -(copy.stamp.mtimeSec * 1000000000 + copy.stamp.mtimeNsec);
            case PriorityRule::ShortestPath:
                return characters_[folder] + CharacterCount(copy.name);
            case PriorityRule::Shallowest:
                return depth_[folder];
            case PriorityRule::Prefer:
                // The match is an exact, case-sensitive substring of the whole path. An empty text
                // is found in every path, so the rule then ranks all copies alike.
                return path.find(priority.text) != std::string::npos ? 0 : 1;
            case PriorityRule::Avoid:
                return path.find(priority.text) != std::string::npos ? 1 : 0;
            case PriorityRule::Path:
                break;
        }
        return 0;
    }

    const ScanResult& result_;
    const std::vector<std::string>& folders_;
    KeepPriorities rules_;  // the ones on, before path
    bool needsPath_ = false;
    std::vector<std::int64_t> folderRank_, characters_, depth_;  // by folder
    std::vector<bool> hidden_;
};

// The group's files from the one to keep on, as offsets from its first.
class GroupOrder {
public:
    GroupOrder(const ScanResult& result, const CopyRanker& ranker)
        : result_(result), ranker_(ranker) {}

    // The returned reference is to a buffer that the next call overwrites, so use it up before
    // asking for another group. File k's ranks start at k * width in one flat vector.
    const std::vector<std::uint32_t>& Of(const ResultGroup& group) {
        const std::size_t width = ranker_.Width();
        ranks_.resize(group.Size() * width);
        order_.resize(group.Size());
        for (std::uint32_t k = 0; k < group.Size(); ++k)
            ranker_.RankInto(group.begin + k, &ranks_[k * width]);
        std::iota(order_.begin(), order_.end(), 0u);
        std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
            const std::int64_t* ra = ranks_.data() + a * width;
            const std::int64_t* rb = ranks_.data() + b * width;
            // The first rank that differs decides: {1, 0, 5} goes before {1, 0, 7}, and later
            // rules count only when the earlier ones tie.
            const auto [x, y] = std::mismatch(ra, ra + width, rb);
            if (x != ra + width) return *x < *y;
            return PathBefore(result_, group.begin + a, group.begin + b);
        });
        return order_;
    }

private:
    const ScanResult& result_;
    const CopyRanker& ranker_;
    std::vector<std::int64_t> ranks_;  // reused from group to group
    std::vector<std::uint32_t> order_;
};

// Earlier checks in the group are overwritten. The kept file is always unchecked, and another one
// is checked only if the result allows it.
void MarkKept(ScanResult& result, const ResultGroup& group, std::uint32_t kept) {
    for (std::uint32_t i = group.begin; i < group.end; ++i)
        result.files[i].checked = i != kept && result.Checkable(i);
}

}  // namespace

std::vector<std::uint32_t> OrderCopies(ScanResult& result, const KeepPriorities& priorities,
                                       const std::vector<std::string>& listedFolders) {
    // Maps each file's old index to its new one; files outside every group keep theirs. For a
    // group beginning at 10 with order {2, 0, 1}, entry 12 becomes 10, 10 becomes 11 and 11
    // becomes 12.
    std::vector<std::uint32_t> movedTo(result.files.size());
    std::iota(movedTo.begin(), movedTo.end(), 0u);
    const CopyRanker ranker(result, priorities, listedFolders);
    GroupOrder groupOrder(result, ranker);
    std::vector<ResultFile> sorted;
    for (const ResultGroup& group : result.groups) {
        const std::vector<std::uint32_t>& order = groupOrder.Of(group);
        sorted.clear();
        for (std::uint32_t k = 0; k < order.size(); ++k) {
            // The files go through a second vector because writing straight into the group would
            // overwrite some not yet moved. The order is complete by now, so nothing reads the
            // emptied names.
            sorted.push_back(std::move(result.files[group.begin + order[k]]));
            movedTo[group.begin + order[k]] = group.begin + k;
        }
        std::move(sorted.begin(), sorted.end(), result.files.begin() + group.begin);
        // Has to follow the move back, since Checkable is asked by index and the kept file is now
        // the first.
        MarkKept(result, group, group.begin);
    }
    return movedTo;
}

// No file changes its index here, so there is no map to return. Each group must hold at least one
// file, as front() is taken from its order.
void KeepByPriorities(ScanResult& result, const KeepPriorities& priorities,
                      const std::vector<std::string>& listedFolders) {
    const CopyRanker ranker(result, priorities, listedFolders);
    GroupOrder groupOrder(result, ranker);
    for (const ResultGroup& group : result.groups)
        MarkKept(result, group, group.begin + groupOrder.Of(group).front());
}

}  // namespace vz
