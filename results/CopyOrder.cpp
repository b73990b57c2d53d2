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

std::size_t ListedFolderOf(const std::string& path, const std::vector<std::string>& folders) {
    for (std::size_t k = 0; k < folders.size(); ++k)
        if (IsUnder(path, folders[k])) return k;
    return folders.size();
}

std::int64_t CharacterCount(const std::string& bytes) {
    std::int64_t count = 0;
    for (const char byte : bytes)
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
    return count;
}

// What decides between two copies, lowest first.
struct CopyKey {
    std::vector<std::int64_t> ranks;
    std::string path;
    bool operator<(const CopyKey& other) const {
        if (ranks != other.ranks) return ranks < other.ranks;
        return path < other.path;  // std::string compares bytes as unsigned
    }
};

class CopyRanker {
public:
    CopyRanker(const ScanResult& result, const KeepPriorities& priorities,
               const std::vector<std::string>& folders)
        : result_(result), priorities_(priorities), folders_(folders) {}

    CopyKey KeyOf(std::uint32_t file) const {
        CopyKey key;
        key.path = result_.Path(file);
        key.ranks.push_back(result_.Protected(file) ? 0 : 1);
        const std::size_t listed = ListedFolderOf(key.path, folders_);
        const std::string& folder = listed < folders_.size() ? folders_[listed] : kNone;
        for (const KeepPriority& priority : priorities_) {
            if (!priority.on) continue;
            if (priority.rule == PriorityRule::Path) break;
            key.ranks.push_back(Rank(priority, file, key.path, listed, folder));
        }
        return key;
    }

private:
    std::int64_t Rank(const KeepPriority& priority, std::uint32_t file, const std::string& path,
                      std::size_t listed, const std::string& folder) const {
        const FileStamp& stamp = result_.files[file].stamp;
        switch (priority.rule) {
            case PriorityRule::FolderOrder:
                return folders_.empty() ? file - result_.GroupOf(file).begin
                                        : static_cast<std::int64_t>(listed);
            case PriorityRule::NotHidden:
                return InHiddenFolder(path, folder) ? 1 : 0;
            case PriorityRule::NoCopyMark:
                return HasCopyMark(result_.files[file].name) ? 1 : 0;
            case PriorityRule::Oldest:
                return stamp.mtimeSec * 1000000000 + stamp.mtimeNsec;
            case PriorityRule::Newest:
                return -(stamp.mtimeSec * 1000000000 + stamp.mtimeNsec);
            case PriorityRule::ShortestPath:
                return CharacterCount(path);
            case PriorityRule::Shallowest:
                return std::count(path.begin(), path.end(), '/');
            case PriorityRule::Prefer:
                return path.find(priority.text) != std::string::npos ? 0 : 1;
            case PriorityRule::Avoid:
                return path.find(priority.text) != std::string::npos ? 1 : 0;
            case PriorityRule::Path:
                break;
        }
        return 0;
    }

    static inline const std::string kNone;
    const ScanResult& result_;
    const KeepPriorities& priorities_;
    const std::vector<std::string>& folders_;
};

void MarkFirstKept(ScanResult& result, const ResultGroup& group, std::uint32_t kept) {
    for (std::uint32_t i = group.begin; i < group.end; ++i)
        result.files[i].checked = i != kept && !result.Protected(i);
}

}  // namespace

std::vector<std::uint32_t> OrderCopies(ScanResult& result, const KeepPriorities& priorities,
                                       const std::vector<std::string>& listedFolders) {
    std::vector<std::uint32_t> movedTo(result.files.size());
    std::iota(movedTo.begin(), movedTo.end(), 0u);
    const CopyRanker ranker(result, priorities, listedFolders);
    for (const ResultGroup& group : result.groups) {
        std::vector<std::pair<CopyKey, std::uint32_t>> keyed;
        for (std::uint32_t i = group.begin; i < group.end; ++i)
            keyed.emplace_back(ranker.KeyOf(i), i);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<ResultFile> sorted;
        sorted.reserve(keyed.size());
        for (std::size_t k = 0; k < keyed.size(); ++k) {
            sorted.push_back(std::move(result.files[keyed[k].second]));
            movedTo[keyed[k].second] = group.begin + static_cast<std::uint32_t>(k);
        }
        std::move(sorted.begin(), sorted.end(), result.files.begin() + group.begin);
        MarkFirstKept(result, group, group.begin);
    }
    return movedTo;
}

void KeepByPriorities(ScanResult& result, const KeepPriorities& priorities,
                      const std::vector<std::string>& listedFolders) {
    const CopyRanker ranker(result, priorities, listedFolders);
    for (const ResultGroup& group : result.groups) {
        std::uint32_t kept = group.begin;
        CopyKey best = ranker.KeyOf(kept);
        for (std::uint32_t i = group.begin + 1; i < group.end; ++i) {
            CopyKey key = ranker.KeyOf(i);
            if (key < best) {
                best = std::move(key);
                kept = i;
            }
        }
        MarkFirstKept(result, group, kept);
    }
}

}  // namespace vz
