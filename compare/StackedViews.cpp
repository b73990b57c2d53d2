/*
 * Finds records that are one file reached through two mounts and gives the later one a class of
 * its own, so grouping cannot pair them. Devices are checked first, and without an overlay nothing
 * more is done. Otherwise the records are split into sets of equal checksums and class, and each
 * is compared with files kept earlier in its set. The classes passed in shape those sets and then
 * receive the results.
 */
#include "compare/StackedViews.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "compare/CandidateSets.h"
#include "platform/StackedViews.h"

namespace vz {

namespace {

// Earlier files of a content a file is compared with, at most: a crafted crowd of views
// cannot make this quadratic.
constexpr std::size_t MaxComparedViews = 16;

// Built from the walk's records, not a fresh stat; fields other than device, inode and size stay
// zero.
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
        // The first record met on a device answers for it: emplace leaves an existing entry alone.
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
    // The sets are complete before the loop starts, so writing to classes below cannot change
    // them.
    for (const CandidateSet& same : SetsBySameChecksums(lists, records, classes)) {
        std::vector<std::uint32_t> kept;
        for (const std::uint32_t record : same) {
            // With 20 files kept, only the first 16 are compared.
            const auto compared =
                kept.begin() + static_cast<std::ptrdiff_t>(std::min(kept.size(), MaxComparedViews));
            const bool shown = std::any_of(kept.begin(), compared, [&](std::uint32_t earlier) {
                // One side on an overlay is enough, since the other may be the underlying file on
                // an ordinary device.
                return (overlay.at(lists.Device(record)) || overlay.at(lists.Device(earlier))) &&
                       OneFileSeenTwice(lists.FilePath(earlier), StatOf(lists, earlier),
                                        lists.FilePath(record), StatOf(lists, record));
            });
            if (shown) {
                classes[record] = AloneClass(record);
            } else {
                kept.push_back(record);
            }
        }
    }
}

}  // namespace vz
