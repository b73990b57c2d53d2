/*
 * Looks up the scanned files in opened catalogues by size and SHA, and adds the catalogued copies
 * to the scan's result as rows of their own. AddCatalogueCopies drives it: FindMatches hashes
 * local files and gathers copies by group or by lone file, then a new ScanResult is built from the
 * old one and replaces it at the end. A MatchingCatalogue must have been opened before the
 * matching starts, since the size test that decides which files are read uses the list Open loads.
 */
#include "catalog/CatalogueCopies.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/DateTime.h"

namespace vz {

namespace {

using FileKey = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

struct LoneMatch {
    // Index into the CandidateLists, not into the result's files: a lone file has no row there
    // yet.
    std::size_t record = 0;
    std::uint32_t crc = 0;
    std::vector<CatalogueCopy> copies;
};

struct Matches {
    // Indexed as ScanResult::groups is; an empty entry means that no catalogue copy is to be
    // added.
    std::vector<std::vector<CatalogueCopy>> byGroup;
    std::vector<LoneMatch> lone;  // files in no group of the scan
};

// Asked before a file is opened, so that one whose size is in no catalogue costs no reading.
bool AnyHoldsSize(const std::vector<MatchingCatalogue>& catalogues, std::int64_t size) {
    return std::any_of(catalogues.begin(), catalogues.end(),
                       [size](const MatchingCatalogue& c) { return c.HoldsSize(size); });
}

std::vector<CatalogueCopy> CopiesOf(std::vector<MatchingCatalogue>& catalogues, std::int64_t size,
                                    const Sha256& sha) {
    std::vector<CatalogueCopy> all;
    for (MatchingCatalogue& catalogue : catalogues) {
        if (!catalogue.HoldsSize(size)) continue;
        for (CatalogueCopy& copy : catalogue.Copies(size, sha)) all.push_back(std::move(copy));
    }
    return all;
}

// A catalogued file the scan found itself is byte-proven where it is: its catalogue row would
// only stand in for it.
void DropCopiesHere(std::vector<CatalogueCopy>& copies, const std::vector<std::string>& here) {
    // Folder and name are joined with nothing between them, so a row matches only if its folder
    // text ends in the separator: "/a/" and "b" give "/a/b".
    copies.erase(std::remove_if(copies.begin(), copies.end(),
                                [&here](const CatalogueCopy& copy) {
                                    return std::find(here.begin(), here.end(),
                                                     copy.folder + copy.name) != here.end();
                                }),
                 copies.end());
}

std::vector<std::string> GroupPaths(const ScanResult& result, std::uint32_t g) {
    std::vector<std::string> paths;
    for (std::uint32_t i = result.groups[g].begin; i < result.groups[g].end; ++i)
        paths.push_back(result.Path(i));
    return paths;
}

// One file of each group is read: the scan proved the others hold the same bytes.
Matches FindMatches(std::vector<MatchingCatalogue>& catalogues, const CandidateLists& lists,
                    const ScanResult& result, ScanObserver& observer) {
    // Keyed by device and inode, so candidates are tied to their group without comparing paths; of
    // several rows with the same key, the first one's group is kept.
    std::map<FileKey, std::uint32_t> groupOf;
    for (const ResultFile& file : result.files)
        groupOf.emplace(FileKey{file.stamp.device, file.stamp.inode}, file.group);
    Matches matches;
    matches.byGroup.resize(result.groups.size());
    std::vector<bool> read(result.groups.size(), false);
    for (std::size_t i = 0; i < lists.Count(); ++i) {
        if (!AnyHoldsSize(catalogues, lists.FileSize(i))) continue;
        const auto group = groupOf.find(FileKey{lists.Device(i), lists.Inode(i)});
        if (group != groupOf.end() && read[group->second]) continue;
        ContentSha content;
        if (const int error = ReadContentSha(lists.FilePath(i), lists.Stamp(i), content)) {
            // The group stays unread after a failure, so its next file is tried: if the first of
            // three cannot be read and the second can, only the third is passed over.
            observer.Skipped(lists.FilePath(i), error);
            continue;
        }
        std::vector<CatalogueCopy> copies = CopiesOf(catalogues, lists.FileSize(i), content.sha);
        if (group != groupOf.end()) {
            read[group->second] = true;
            // All paths of the group are dropped, not just that of the file read, as the catalogue
            // may list any of them.
            DropCopiesHere(copies, GroupPaths(result, group->second));
            matches.byGroup[group->second] = std::move(copies);
            continue;
        }
        DropCopiesHere(copies, {lists.FilePath(i)});
        if (!copies.empty()) {
            matches.lone.push_back(LoneMatch{i, content.crc, std::move(copies)});
        }
    }
    return matches;
}

ResultFile LocalFile(const CandidateLists& lists, std::size_t i) {
    ResultFile file;
    file.stamp = lists.Stamp(i);
    file.name = std::string(lists.FileName(i));
    file.date = lists.FileDate(i);
    file.checked = true;
    return file;
}

}  // namespace

bool MatchingCatalogue::Open(const std::string& path, std::string& error) {
    if (!file_.Open(path, CatalogueFile::Mode::Read) || !file_.Sizes(sizes_)) {
        error = file_.Error();
        return false;
    }
    return true;
}

bool MatchingCatalogue::HoldsSize(std::int64_t size) const {
    // The binary search needs sizes_ in ascending order, as file_.Sizes must deliver it.
    return std::binary_search(sizes_.begin(), sizes_.end(), size);
}

std::vector<CatalogueCopy> MatchingCatalogue::Copies(std::int64_t size, const Sha256& sha) {
    std::vector<CatalogueCopy> copies;
    // A failed query counts as no match; rows gathered before the failure are not used.
    if (!file_.Copies(size, sha, copies)) copies.clear();
    return copies;
}

void AddCatalogueRows(ScanResult& result, const std::vector<CatalogueCopy>& copies) {
    for (const CatalogueCopy& copy : copies) {
        ResultFile file;
        file.stamp.size = copy.size;
        // Splits nanoseconds into the stamp's two fields: 1'500'000'000 becomes 1 second and
        // 500'000'000 nanoseconds.
        file.stamp.mtimeSec = copy.mtimeNs / 1'000'000'000;
        file.stamp.mtimeNsec = copy.mtimeNs % 1'000'000'000;
        file.name = copy.name;
        file.date = PackedFromUnixTime(file.stamp.mtimeSec);
        file.catalogue = true;
        result.AddFile(CatalogueFolderText(copy), std::move(file));
    }
}

std::string CatalogueFolderText(const CatalogueCopy& copy) {
    return copy.drive + ':' + copy.folder;
}

void AddCatalogueCopies(std::vector<MatchingCatalogue>& catalogues, const CandidateLists& lists,
                        ScanResult& result, ScanObserver& observer, bool onlyGroups) {
    if (catalogues.empty()) return;
    Matches matches = FindMatches(catalogues, lists, result, observer);
    if (onlyGroups) matches.lone.clear();
    ScanResult out;
    // Set before any file is added, because AddFile unchecks the files of protected folders.
    out.Protect(result.ProtectedFolders());
    for (std::uint32_t g = 0; g < result.groups.size(); ++g) {
        const std::vector<CatalogueCopy>& copies = matches.byGroup[g];
        out.StartGroup(result.groups[g].checksum);
        // Catalogue rows go in ahead of the local files, here and for lone matches below.
        AddCatalogueRows(out, copies);
        for (std::uint32_t i = result.groups[g].begin; i < result.groups[g].end; ++i) {
            // Copied, not moved, so that `result` stays whole while its folders and groups are
            // still being read.
            ResultFile file = result.files[i];
            if (!copies.empty()) file.checked = true;  // a protected one comes unchecked
            out.AddFile(result.FolderOf(i), std::move(file));
        }
    }
    std::vector<std::size_t> unmatched;
    for (const LoneMatch& match : matches.lone) {
        out.StartGroup(match.crc);
        AddCatalogueRows(out, match.copies);
        out.AddFile(lists.FolderName(match.record), LocalFile(lists, match.record));
        // Nothing here to act on: as a group whose every local copy is protected.
        if (out.files.back().checked) continue;
        // Takes in the whole group, catalogue rows included: if it begins at 10 with two rows and
        // the local file, 10, 11 and 12 are noted.
        for (std::size_t k = out.groups.back().begin; k < out.files.size(); ++k)
            unmatched.push_back(k);
    }
    // Removed in one go after the loop, since removing earlier could shift the indices already
    // noted.
    out.RemoveFiles(unmatched);
    out.AlternateShades();
    result = std::move(out);
}

}  // namespace vz
