#include "catalog/CatalogueDuplicates.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace vz {

namespace {

using CataloguedRow = std::pair<CatalogueCopy, Sha256>;

struct Content {
    Sha256 sha{};
    std::vector<CatalogueCopy> copies;
};

bool SamePlace(const CatalogueCopy& a, const CatalogueCopy& b) {
    return a.drive == b.drive && a.folder == b.folder && a.name == b.name;
}

// The sizes two or more files hold: in one catalogue, or in more than one. Only their rows
// are read, so a catalogue of a million files of sizes of their own costs a pass over its
// size index alone.
bool SharedSizes(std::vector<MatchingCatalogue>& catalogues, std::vector<std::int64_t>& sizes,
                 std::string& error) {
    for (std::size_t k = 0; k < catalogues.size(); ++k) {
        if (!catalogues[k].File().RepeatedSizes(sizes)) {
            error = catalogues[k].Error();
            return false;
        }
        for (const std::int64_t size : catalogues[k].Sizes())
            for (std::size_t other = k + 1; other < catalogues.size(); ++other)
                if (catalogues[other].HoldsSize(size)) {
                    sizes.push_back(size);
                    break;
                }
    }
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return true;
}

// The rows of one size, in the catalogues' order: those of one content, each place once,
// become a group when two or more are left.
void GroupBlock(std::vector<CataloguedRow>& block, std::vector<Content>& found) {
    std::stable_sort(
        block.begin(), block.end(),
        [](const CataloguedRow& a, const CataloguedRow& b) { return a.second < b.second; });
    for (std::size_t start = 0; start < block.size();) {
        std::size_t end = start + 1;
        while (end < block.size() && block[end].second == block[start].second) ++end;
        Content content{block[start].second, {}};
        for (std::size_t k = start; k < end; ++k) {
            const auto seen = std::find_if(
                content.copies.begin(), content.copies.end(),
                [&](const CatalogueCopy& copy) { return SamePlace(copy, block[k].first); });
            if (seen == content.copies.end()) content.copies.push_back(std::move(block[k].first));
        }
        if (content.copies.size() > 1) found.push_back(std::move(content));
        start = end;
    }
}

// A group's checksum column: the first four bytes of the content's SHA-256.
std::uint32_t ShortSum(const Sha256& sha) {
    return static_cast<std::uint32_t>(sha[0]) << 24 | static_cast<std::uint32_t>(sha[1]) << 16 |
           static_cast<std::uint32_t>(sha[2]) << 8 | static_cast<std::uint32_t>(sha[3]);
}

}  // namespace

bool FindCatalogueDuplicates(std::vector<MatchingCatalogue>& catalogues, ScanResult& result,
                             std::string& error) {
    std::vector<std::int64_t> sizes;
    if (!SharedSizes(catalogues, sizes, error)) return false;
    std::vector<Content> found;
    std::vector<CataloguedRow> block;
    for (const std::int64_t size : sizes) {
        block.clear();
        for (MatchingCatalogue& catalogue : catalogues) {
            if (!catalogue.HoldsSize(size)) continue;
            if (!catalogue.File().FilesOfSize(size, block)) {
                error = catalogue.Error();
                return false;
            }
        }
        GroupBlock(block, found);
    }
    result = ScanResult{};
    for (auto content = found.rbegin(); content != found.rend(); ++content) {
        result.StartGroup(ShortSum(content->sha));
        AddCatalogueRows(result, content->copies);
    }
    result.AlternateShades();
    return true;
}

}  // namespace vz
