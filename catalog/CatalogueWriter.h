#pragma once
// Writes a catalogue of some folders, or brings one up to date: a file whose size and
// modification time are the catalogued ones is not read again.
#include <cstddef>
#include <string>
#include <vector>

#include "walk/ScanFolder.h"
#include "walk/ScanSettings.h"

namespace vz {

struct CatalogueCounts {
    std::size_t files = 0;  // catalogued
    std::size_t read = 0;   // of them, read for their digest
};

// Each folder's files as the scan finds them with `settings`; a folder missing is told to
// `observer` and left as the catalogue had it. False with `error` when the catalogue could
// not be opened or written.
bool WriteCatalogue(const std::string& file, const std::vector<std::string>& folders,
                    const ScanSettings& settings, ScanObserver& observer, CatalogueCounts& counts,
                    std::string& error);

}  // namespace vz
