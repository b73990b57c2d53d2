#include "catalog/CatalogueDuplicates.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace vz {

namespace {

struct CataloguedRow {
    CatalogueCopy copy;
    Sha256 sha{};
};

// One catalogue read in size order, its next row at hand.
struct Cursor {
    CatalogueFile* file = nullptr;
    CataloguedRow next;
    bool live = false;
    void Advance() { live = file->NextBySize(next.copy, next.sha); }
};

struct Content {
    Sha256 sha{};
    std::vector<CatalogueCopy> copies;
};

bool SamePlace(const CatalogueCopy& a, const CatalogueCopy& b) {
    return a.drive == b.drive && a.folder == b.folder && a.name == b.name;
}

// The rows of one size, in the catalogues' order: those of one content, each place once,
// become a group when two or more are left.
void GroupBlock(std::vector<CataloguedRow>& block, std::vector<Content>& found) {
    std::stable_sort(block.begin(), block.end(),
                     [](const CataloguedRow& a, const CataloguedRow& b) { return a.sha < b.sha; });
    for (std::size_t start = 0; start < block.size();) {
        std::size_t end = start + 1;
        while (end < block.size() && block[end].sha == block[start].sha) ++end;
        Content content{block[start].sha, {}};
        for (std::size_t k = start; k < end; ++k) {
            const auto seen = std::find_if(
                content.copies.begin(), content.copies.end(),
                [&](const CatalogueCopy& copy) { return SamePlace(copy, block[k].copy); });
            if (seen == content.copies.end()) content.copies.push_back(std::move(block[k].copy));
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
    // Every catalogue is read once, side by side in size order, so only one size's rows are
    // held at a time.
    std::vector<Cursor> cursors;
    for (MatchingCatalogue& catalogue : catalogues) {
        Cursor cursor{&catalogue.File(), {}, false};
        if (!cursor.file->StartBySize()) {
            error = cursor.file->Error();
            return false;
        }
        cursor.Advance();
        cursors.push_back(std::move(cursor));
    }
    std::vector<Content> found;
    std::vector<CataloguedRow> block;
    for (;;) {
        std::int64_t size = -1;
        for (const Cursor& cursor : cursors)
            if (cursor.live && (size < 0 || cursor.next.copy.size < size))
                size = cursor.next.copy.size;
        if (size < 0) break;
        block.clear();
        for (Cursor& cursor : cursors)
            for (; cursor.live && cursor.next.copy.size == size; cursor.Advance())
                block.push_back(std::move(cursor.next));
        GroupBlock(block, found);
    }
    for (const MatchingCatalogue& catalogue : catalogues) {
        if (catalogue.Error().empty()) continue;
        error = catalogue.Error();
        return false;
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
