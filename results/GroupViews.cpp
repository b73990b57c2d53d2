/*
 * Reorders, searches and marks the groups of a scan result in place. A group is a range of indexes
 * into result.files, so OrderGroups moves the files along with their groups and returns a map from
 * old index to new. The folder functions share one test: FolderPrefix prepares the text once and
 * UnderPrefix compares it with each file's folder. CheckInFolder relies on LosesEveryCopy and
 * SpareCopy, which read the current marks, so it asks them before changing a group.
 */
#include "results/GroupViews.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace vz {

namespace {

// Bytes outside A to Z pass unchanged, so the bytes of a UTF-8 letter stay whole and the locale
// has no say.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool LessIgnoringCase(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

// An empty `part` is found in any text but an empty one, where the begin and the end are the same
// place.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char x, char y) { return Lower(x) == Lower(y); }) != text.end();
}

// Negative, zero or positive, as a's group comes before, with or after b's.
int CompareGroups(const ScanResult& result, GroupOrderKey key, std::uint32_t a, std::uint32_t b) {
    const ResultFile& x = result.files[result.groups[a].begin];
    const ResultFile& y = result.files[result.groups[b].begin];
    // Compares instead of subtracting, so that values far apart cannot overflow.
    const auto order = [](auto p, auto q) { return p < q ? -1 : (q < p ? 1 : 0); };
    switch (key) {
        case GroupOrderKey::Size:
            return order(x.stamp.size, y.stamp.size);
        case GroupOrderKey::Date:
            return order(x.date, y.date);
        case GroupOrderKey::SpaceToFree:
            return order(SpaceToFree(result, result.groups[a]),
                         SpaceToFree(result, result.groups[b]));
        case GroupOrderKey::Name:
            // The second comparison becomes 1 when y's name is the smaller and 0 when the two
            // differ in nothing but case.
            return LessIgnoringCase(x.name, y.name) ? -1 : LessIgnoringCase(y.name, x.name);
        case GroupOrderKey::Folder: {
            const std::string& p = result.folders[x.folder];
            const std::string& q = result.folders[y.folder];
            return LessIgnoringCase(p, q) ? -1 : LessIgnoringCase(q, p);
        }
    }
    return 0;
}

// The final '/' keeps "/a/b" from matching "/a/bc". An empty folder becomes "/", the prefix of
// every absolute path.
std::string FolderPrefix(std::string_view folder) {
    std::string prefix(folder);
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    return prefix;
}

// The folder text of a file has to end with '/' too, or a file lying directly in the folder would
// not match.
bool UnderPrefix(const ScanResult& result, std::size_t file, const std::string& prefix) {
    return result.FolderOf(file).compare(0, prefix.size(), prefix) == 0;
}

// Whether checking the files under `prefix` leaves the group with no unchecked copy. A
// protected copy stays unchecked wherever it is.
bool LosesEveryCopy(const ScanResult& result, const ResultGroup& group, const std::string& prefix) {
    bool any = false;
    for (std::uint32_t i = group.begin; i < group.end; ++i) {
        if (result.Protected(i)) return false;
        const bool under = UnderPrefix(result, i, prefix);
        if (!under && !result.files[i].checked) return false;
        any = any || under;
    }
    // False for a group with no file under the prefix, even when its copies are all checked
    // already: this folder is not what takes them.
    return any;
}

}  // namespace

// At least one copy is counted as staying. Four copies of 10 bytes free 30 with none protected, 20
// with two protected, and 0 with all four.
std::int64_t SpaceToFree(const ScanResult& result, const ResultGroup& group) {
    std::int64_t protectedCopies = 0;
    for (std::uint32_t i = group.begin; i < group.end; ++i)
        protectedCopies += result.Protected(i) ? 1 : 0;
    const std::int64_t going =
        static_cast<std::int64_t>(group.Size()) - std::max<std::int64_t>(1, protectedCopies);
    return going > 0 ? going * result.files[group.begin].stamp.size : 0;
}

bool DescendingFirst(GroupOrderKey key) {
    return key == GroupOrderKey::Size || key == GroupOrderKey::Date ||
           key == GroupOrderKey::SpaceToFree;
}

std::vector<std::uint32_t> OrderGroups(ScanResult& result, GroupOrderKey key, bool descending) {
    std::vector<std::uint32_t> order(result.groups.size());
    std::iota(order.begin(), order.end(), 0U);
    // Descending order turns the comparison round instead of reversing the sorted list, which
    // would also reverse groups with equal keys.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = CompareGroups(result, key, a, b);
        return descending ? c > 0 : c < 0;
    });
    std::vector<std::uint32_t> movedTo(result.files.size());
    std::vector<ResultFile> files;
    files.reserve(result.files.size());
    std::vector<ResultGroup> groups;
    groups.reserve(result.groups.size());
    // Files are carried over only through their groups, so every file has to belong to exactly
    // one; a file in none would be lost at the swap.
    for (std::uint32_t old : order) {
        ResultGroup group = result.groups[old];
        group.begin = static_cast<std::uint32_t>(files.size());
        group.shade = groups.empty() ? 0 : 1 - groups.back().shade;
        // The old range is read from result.groups, as the copy's begin already holds its new
        // place.
        for (std::uint32_t i = result.groups[old].begin; i < result.groups[old].end; ++i) {
            movedTo[i] = static_cast<std::uint32_t>(files.size());
            files.push_back(std::move(result.files[i]));
            files.back().group = static_cast<std::uint32_t>(groups.size());
        }
        group.end = static_cast<std::uint32_t>(files.size());
        groups.push_back(group);
    }
    result.files.swap(files);
    result.groups.swap(groups);
    return movedTo;
}

bool GroupMatches(const ScanResult& result, const ResultGroup& group, std::string_view text) {
    for (std::uint32_t i = group.begin; i < group.end; ++i)
        if (ContainsIgnoringCase(result.Path(i), text)) return true;
    return false;
}

bool UnderFolder(const ScanResult& result, std::size_t file, std::string_view folder) {
    return UnderPrefix(result, file, FolderPrefix(folder));
}

std::int64_t GroupsLosingEveryCopy(const ScanResult& result, std::string_view folder,
                                   const std::vector<bool>& shown) {
    const std::string prefix = FolderPrefix(folder);
    std::int64_t count = 0;
    // With a `shown` that is shorter than the group list, the groups past its end are not counted.
    for (std::size_t g = 0; g < result.groups.size(); ++g)
        if (shown.empty() || (g < shown.size() && shown[g]))
            count += LosesEveryCopy(result, result.groups[g], prefix) ? 1 : 0;
    return count;
}

namespace {

// The copy under `prefix` a group that would lose every copy keeps: one already unchecked, so
// that no mark the user set changes, else the first.
std::uint32_t SpareCopy(const ScanResult& result, const ResultGroup& group,
                        const std::string& prefix) {
    // group.end stands for "none found", being no index of the group.
    std::uint32_t first = group.end;
    for (std::uint32_t i = group.begin; i < group.end; ++i) {
        if (!UnderPrefix(result, i, prefix) || result.Protected(i)) continue;
        if (!result.files[i].checked) return i;
        if (first == group.end) first = i;
    }
    return first;
}

}  // namespace

void CheckInFolder(ScanResult& result, std::string_view folder, bool keepOne) {
    const std::string prefix = FolderPrefix(folder);
    for (const ResultGroup& group : result.groups) {
        // Settled before the loop below changes a mark. For files 4, 5 and 6, all under the folder
        // with only 5 unchecked, the spare is 5, and 4 and 6 end checked. Without a spare the
        // value is group.end, which equals no index in the loop, so each file there that is not
        // protected gets checked.
        const std::uint32_t spare = keepOne && LosesEveryCopy(result, group, prefix)
                                        ? SpareCopy(result, group, prefix)
                                        : group.end;
        for (std::uint32_t i = group.begin; i < group.end; ++i)
            if (UnderPrefix(result, i, prefix) && !result.Protected(i))
                result.files[i].checked = i != spare;
    }
}

void UncheckInFolder(ScanResult& result, std::string_view folder) {
    const std::string prefix = FolderPrefix(folder);
    for (std::size_t i = 0; i < result.files.size(); ++i)
        if (UnderPrefix(result, i, prefix)) result.files[i].checked = false;
}

}  // namespace vz
