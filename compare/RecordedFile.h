#pragma once
// Opening a file the walk listed, to read it later: by its path, and only when it is still
// the very file that was listed.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/FileIo.h"
#include "walk/CandidateLists.h"

namespace vz {

// How the reading stages open files: tests count the opens through it.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // `name` in `folder` (which ends with '/'): 0, NotRegularFile, or the errno of the call
    // that failed.
    virtual int Open(std::string_view folder, std::string_view name, ReadOnlyFile& file);
};

FileOpener& SystemFileOpener();

// 0 when `file` is open on the listed file with the listed size and dates;
// FileChangedWhileRead when something else is found there now; otherwise the open's error.
int OpenRecorded(const CandidateLists& lists, std::size_t record, FileOpener& opener,
                 ReadOnlyFile& file);

}  // namespace vz
