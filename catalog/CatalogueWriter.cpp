/*
 * Brings a catalogue up to date with folders on disk, hashing only the files that are new or
 * changed. WriteCatalogue walks each folder into lists, and a FolderCatalogue compares them with
 * the rows held, all within one transaction per folder. A failure of the catalogue ends the run,
 * with the folders before it already committed; a missing folder or an unreadable file is reported
 * to the observer and passed over.
 */
#include "catalog/CatalogueWriter.h"

#include <ctime>
#include <optional>
#include <unordered_map>

#include "catalog/CatalogueFile.h"
#include "catalog/DriveLabel.h"
#include "walk/CandidateLists.h"

namespace vz {

namespace {

std::int64_t Nanoseconds(const FileStamp& stamp) {
    return stamp.mtimeSec * 1'000'000'000 + stamp.mtimeNsec;
}

class FolderCatalogue {
public:
    FolderCatalogue(CatalogueFile& file, ScanObserver& observer, CatalogueCounts& counts)
        : file_(file), observer_(observer), counts_(counts) {}

    bool Write(const std::string& folder, const CandidateLists& lists) {
        const std::int64_t drive =
            file_.Drive(folder, DriveLabel(folder), static_cast<std::int64_t>(std::time(nullptr)));
        if (drive < 0 || !file_.Files(drive, held_)) return false;
        // The slash keeps out neighbours: "/mnt/a/" does not match "/mnt/ab/x". For "/" no slash
        // is added, since "//" would match nothing.
        const std::string prefix = folder == "/" ? folder : folder + '/';
        for (std::size_t i = 0; i < lists.Count(); ++i) {
            const std::string path = lists.FilePath(i);
            if (path.compare(0, prefix.size(), prefix) != 0) continue;
            if (!Take(drive, path, path.substr(prefix.size()), lists.Stamp(i))) return false;
        }
        // Take has removed each file it met from held_, so what is left was not listed by this
        // walk, and its rows go. This must come after the loop.
        for (const auto& [gone, held] : held_)
            if (!file_.Forget(drive, gone)) return false;
        return true;
    }

private:
    // Keeps what the catalogue held of a file whose stamp is the same, else reads it.
    bool Take(std::int64_t drive, const std::string& path, const std::string& relative,
              const FileStamp& stamp) {
        const auto held = held_.find(relative);
        const bool same = held != held_.end() && held->second.size == stamp.size &&
                          held->second.mtimeNs == Nanoseconds(stamp);
        // `same` is worked out before this line, because erasing ends the life of the iterator.
        if (held != held_.end()) held_.erase(held);
        if (same) {
            ++counts_.files;
            return true;
        }
        ContentSha content;
        // An unreadable file loses its old row, whose digest no longer stands for it, and counts
        // in neither total. Forgetting a path that has no row succeeds too.
        if (const int error = ReadContentSha(path, stamp, content, false)) {
            observer_.Skipped(path, error);
            return file_.Forget(drive, relative);
        }
        ++counts_.files;
        ++counts_.read;
        return file_.Store(drive, relative,
                           CataloguedFile{stamp.size, Nanoseconds(stamp), content.sha});
    }

    CatalogueFile& file_;
    ScanObserver& observer_;
    CatalogueCounts& counts_;
    std::unordered_map<std::string, CataloguedFile> held_;
};

}  // namespace

bool WriteCatalogue(const std::string& file, const std::vector<std::string>& folders,
                    const ScanSettings& settings, ScanObserver& observer, CatalogueCounts& counts,
                    std::string& error) {
    CatalogueFile catalogue;
    if (!catalogue.Open(file, CatalogueFile::Mode::Write)) {
        error = catalogue.Error();
        return false;
    }
    for (const std::string& folder : folders) {
        const std::optional<std::string> real = RealFolderPath(folder);
        if (!real) {
            // The rows a missing folder already has in the catalogue are left untouched.
            observer.FolderMissing(folder);
            continue;
        }
        CandidateLists lists;
        {
            FolderWalker walker(settings, lists, observer, nullptr, WalkMode::ListOnly);
            walker.ScanFolder(*real);
        }
        // A new writer for each folder starts with an empty held_; rows left from another folder
        // would be taken for files that are gone.
        FolderCatalogue writer(catalogue, observer, counts);
        if (!catalogue.Begin() || !writer.Write(*real, lists) || !catalogue.Commit()) {
            error = catalogue.Error();
            return false;
        }
    }
    return true;
}

}  // namespace vz
