#pragma once
// One catalogue file: SQLite, schema version 1 (PRAGMA user_version), three tables and
// nothing else:
//   drives(id, label, folder, made)  a catalogued folder, the label of its drive, and when
//                                    it was last brought up to date (Unix seconds)
//   files(drive, path, size, mtime_ns, sha256)  each file under it: its path relative to the
//                                    folder, size, modification time in nanoseconds since
//                                    1970 and the 32 bytes of its SHA-256
// A file of another version or with other tables, views or triggers is refused, and nothing
// it holds is ever run.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalog/ContentSha.h"

namespace vz {

constexpr int CatalogueSchemaVersion = 1;

struct CataloguedFile {
    std::int64_t size = 0, mtimeNs = 0;
    Sha256 sha{};
};

// A copy a catalogue names, where it was when catalogued.
struct CatalogueCopy {
    std::string drive;   // its label
    std::string folder;  // absolute, ends with '/'
    std::string name;
    std::int64_t size = 0, mtimeNs = 0;
};

class CatalogueFile {
public:
    enum class Mode { Read, Write };
    CatalogueFile();
    ~CatalogueFile();
    CatalogueFile(CatalogueFile&&) noexcept;
    CatalogueFile& operator=(CatalogueFile&&) noexcept;

    // False with Error() set; a missing file is made only for writing.
    bool Open(const std::string& path, Mode mode);
    const std::string& Error() const { return error_; }

    // Writing, one transaction per folder.
    bool Begin();
    bool Commit();
    // The folder's row, made when missing, with its label and time set; -1 on a failure.
    std::int64_t Drive(const std::string& folder, const std::string& label, std::int64_t made);
    bool Files(std::int64_t drive, std::unordered_map<std::string, CataloguedFile>& files);
    bool Store(std::int64_t drive, const std::string& path, const CataloguedFile& file);
    bool Forget(std::int64_t drive, const std::string& path);

    // Reading: every size held, ascending, and the copies of one content.
    bool Sizes(std::vector<std::int64_t>& sizes);
    // The label of each catalogued folder, in the order they were first catalogued.
    bool Labels(std::vector<std::string>& labels);
    bool Copies(std::int64_t size, const Sha256& sha, std::vector<CatalogueCopy>& copies);
    // The sizes two or more files hold, ascending.
    bool RepeatedSizes(std::vector<std::int64_t>& sizes);
    // Each file of one size with its digest, by drive and path, a row that makes no sense
    // passed over.
    bool FilesOfSize(std::int64_t size, std::vector<std::pair<CatalogueCopy, Sha256>>& files);

private:
    struct Database;
    bool Fail(int rc);
    bool CheckSchema(bool& fresh);

    std::unique_ptr<Database> db_;
    std::string path_, error_;
};

}  // namespace vz
