#include "compare/StackedViews.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/StackedViews.h"

namespace vz {

namespace {

// Earlier files of a content a file is compared with, at most: a crafted crowd of views
// cannot make this quadratic.
constexpr std::size_t MaxComparedViews = 16;

struct stat StatOf(const CandidateLists& lists, std::uint32_t record) {
    struct stat st {};
    st.st_dev = static_cast<dev_t>(lists.Device(record));
    st.st_ino = static_cast<ino_t>(lists.Inode(record));
    st.st_size = static_cast<off_t>(lists.FileSize(record));
    return st;
}

// The devices among the records that are overlays, each looked at once.
std::unordered_map<std::uint64_t, bool> OverlayDevices(const CandidateLists& lists,
                                                       const std::vector<std::uint32_t>& records) {
    std::unordered_map<std::uint64_t, bool> overlay;
    for (const std::uint32_t record : records) {
        const auto [at, added] = overlay.emplace(lists.Device(record), false);
        if (added) at->second = OnOverlayFileSystem(std::string(lists.FolderName(record)));
    }
    return overlay;
}

}  // namespace

void SetApartStackedViews(const CandidateLists& lists, const std::vector<std::uint32_t>& records,
                          ProofClasses& classes) {
    const std::unordered_map<std::uint64_t, bool> overlay = OverlayDevices(lists, records);
    if (std::none_of(overlay.begin(), overlay.end(), [](const auto& d) { return d.second; }))
        return;
    const auto content = [&lists, &classes](std::uint32_t r) {
        const ContentHash h = lists.Hash(r);
        return std::make_tuple(lists.FileSize(r), lists.FileCrc(r), h.low, h.high,
                               ClassOf(classes, r));
    };
    std::vector<std::uint32_t> sorted = records;
    std::sort(sorted.begin(), sorted.end(), [&content](std::uint32_t a, std::uint32_t b) {
        return content(a) != content(b) ? content(a) < content(b) : a < b;
    });
    for (std::size_t begin = 0; begin < sorted.size();) {
        std::size_t end = begin + 1;
        while (end < sorted.size() && content(sorted[end]) == content(sorted[begin])) ++end;
        std::vector<std::uint32_t> kept;
        for (std::size_t k = begin; k < end; ++k) {
            const std::uint32_t record = sorted[k];
            const bool shown = std::any_of(
                kept.begin(),
                kept.begin() + static_cast<std::ptrdiff_t>(std::min(kept.size(), MaxComparedViews)),
                [&](std::uint32_t earlier) {
                    if (!overlay.at(lists.Device(record)) && !overlay.at(lists.Device(earlier)))
                        return false;
                    return OneFileSeenTwice(lists.FilePath(earlier), StatOf(lists, earlier),
                                            lists.FilePath(record), StatOf(lists, record));
                });
            if (shown) {
                classes[record] = AloneClass(record);
            } else {
                kept.push_back(record);
            }
        }
        begin = end;
    }
}

}  // namespace vz
