#pragma once
// A scan against catalogues: each scanned file whose size a catalogue holds is read whole and
// matched by SHA-256; the catalogue's copies join its group as rows of their own, first and
// unchecked, and every local copy that is not protected is checked, a catalogue copy being
// the one that stays. A file matched nowhere keeps its group and marks as they were.
#include <string>
#include <vector>

#include "catalog/CatalogueFile.h"
#include "results/ScanResult.h"
#include "walk/CandidateLists.h"
#include "walk/ScanFolder.h"

namespace vz {

// A catalogue opened for matching, its sizes held.
class MatchingCatalogue {
public:
    // False with `error` when the file is missing, damaged or of another version.
    bool Open(const std::string& path, std::string& error);
    bool HoldsSize(std::int64_t size) const;
    const std::vector<std::int64_t>& Sizes() const { return sizes_; }  // ascending
    // Failures of the query count as no copy; the first is kept in Error().
    std::vector<CatalogueCopy> Copies(std::int64_t size, const Sha256& sha);
    const std::string& Error() const { return file_.Error(); }
    CatalogueFile& File() { return file_; }

private:
    CatalogueFile file_;
    std::vector<std::int64_t> sizes_;
};

// `lists` holds the scan's records, `result` its groups (protection already applied). A file
// in no group of the scan gets one of its own with its catalogue copies, unless `onlyGroups`
// (such a group has no protected copy to show).
void AddCatalogueCopies(std::vector<MatchingCatalogue>& catalogues, const CandidateLists& lists,
                        ScanResult& result, ScanObserver& observer, bool onlyGroups = false);

// Rows of the current group of `result` for the copies, unchecked, their folder
// LABEL:/original/folder/.
void AddCatalogueRows(ScanResult& result, const std::vector<CatalogueCopy>& copies);

// The folder column of a catalogue copy: LABEL:/original/folder/.
std::string CatalogueFolderText(const CatalogueCopy& copy);

}  // namespace vz
