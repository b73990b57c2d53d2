#pragma once
// Catalogues against each other, with no folder scanned: what drives that are all unplugged
// hold twice, to read. Nothing but the catalogues is read.
#include <string>
#include <vector>

#include "catalog/CatalogueCopies.h"
#include "results/ScanResult.h"

namespace vz {

// Each content (size and SHA-256) that two or more of the catalogues' files hold, within one
// catalogue or across several, becomes a group of catalogue rows, none checked: the largest
// files first, the rows in the catalogues' order, then by drive and path. A file two
// catalogues both name is listed once. False with `error` when a catalogue fails to be read.
bool FindCatalogueDuplicates(std::vector<MatchingCatalogue>& catalogues, ScanResult& result,
                             std::string& error);

}  // namespace vz
