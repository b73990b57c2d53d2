#include "compare/RecordedFile.h"

#include <limits.h>

#include <cerrno>

#include "platform/FolderHandle.h"
#include "platform/UserPaths.h"
#include "walk/ScanFolder.h"

namespace vz {

namespace {

int OpenFolder(const std::string& folder, FolderHandle& handle) {
    if (folder.size() < PATH_MAX) {
        return OpenFolderFollowingLinks(folder, handle);
    }
    // Deeper than any path the system takes: folder by folder, as the walk went.
    return OpenFolderNoFollow(folder, handle);
}

// The folder of the last file this thread opened: files read one after another mostly lie
// in one folder, and a name is found in a held folder without walking its whole path again.
struct LastFolder {
    std::string path;
    FolderHandle handle;
    FolderWriters writers = FolderWriters::Others;
    int error = 0;
};

}  // namespace

int FileOpener::Open(std::string_view folder, std::string_view name, ReadOnlyFile& file) {
    thread_local LastFolder last;
    if (!last.handle.IsOpen() || last.path != folder) {
        last.path.assign(folder);
        last.handle = FolderHandle();
        last.error = OpenFolder(last.path, last.handle);
        if (last.error == 0) last.writers = WritersOf(last.handle.Fd());
    }
    if (last.error != 0) return last.error;
    return file.OpenAt(last.handle.Fd(), std::string(name).c_str(), last.writers);
}

FileOpener& SystemFileOpener() {
    static FileOpener opener;
    return opener;
}

int OpenRecorded(const CandidateLists& lists, std::size_t record, FileOpener& opener,
                 ReadOnlyFile& file) {
    if (const int error = opener.Open(lists.FolderName(record), lists.FileName(record), file))
        return error;
    // A folder on the way swapped for a link, or a file renamed over this one, shows here.
    if (file.Stamp() != lists.Stamp(record)) {
        file.Close();
        return FileChangedWhileRead;
    }
    return 0;
}

}  // namespace vz
