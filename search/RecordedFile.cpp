#include "search/RecordedFile.h"

#include <fcntl.h>
#include <limits.h>

#include "platform/FolderHandle.h"
#include "search/ScanFolder.h"

namespace vz {

int FileOpener::Open(const std::string& path, ReadOnlyFile& file) {
    if (path.size() < PATH_MAX) return file.OpenAt(AT_FDCWD, path.c_str());
    // Deeper than any path the system takes: folder by folder, as the walk went.
    const ParentFolder parent = OpenParentFolder(path);
    if (parent.error != 0) return parent.error;
    return file.OpenAt(parent.folder.Fd(), parent.name.c_str());
}

FileOpener& SystemFileOpener() {
    static FileOpener opener;
    return opener;
}

int OpenRecorded(const CandidateLists& lists, std::size_t record, FileOpener& opener,
                 ReadOnlyFile& file) {
    if (const int error = opener.Open(lists.FilePath(record), file)) return error;
    // A folder on the way swapped for a link, or a file renamed over this one, shows here.
    if (file.Stamp() != lists.Stamp(record)) {
        file.Close();
        return FileChangedWhileRead;
    }
    return 0;
}

}  // namespace vz
