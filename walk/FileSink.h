#pragma once
// What the walk hands the files it lists to. The walk lists folders and applies the filters;
// the sink opens and reads the files of the every-file mode (other threads may have done so
// before the walk reached them) and records them, and reads a cold tree ahead of the walk.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "checksum/DigestTypes.h"
#include "platform/DirListing.h"
#include "platform/FileIo.h"
#include "walk/CandidateLists.h"
#include "walk/ScanSettings.h"

namespace vz {

class FolderHandle;
struct FileJob;  // the sink's own, held by the walk for a file listed ahead

// A file the walk reached in listing order, once opened.
struct OpenedFile {
    int error = 0;    // 0, NotRegularFile, or the errno of the call that failed
    FileStamp stamp;  // of the open file: the facts of what is read
};

class FileSink {
public:
    using SharedFolder = std::shared_ptr<const FolderHandle>;
    virtual ~FileSink() = default;

    // Whether the recent reads had the disk read for them.
    virtual bool Cold() const = 0;
    // The listing's own judgement, when it has no reads to count.
    virtual void SetCold(bool cold) = 0;
    // `entries` more listed by a walk that only lists, which judge it cold or warm.
    virtual void CountListed(std::size_t entries) = 0;
    // Once cold: the folders `names` inside `parent` are read into the page cache ahead of the
    // walk, those given last first.
    virtual void WarmFolders(const SharedFolder& parent, const std::vector<std::string>& names) = 0;
    // Once cold: the entries `names` of `folder` are stat'ed ahead of the walk.
    virtual void WarmEntries(const SharedFolder& folder, std::vector<std::string> names) = 0;

    // The every-file mode. Whether files are read on other threads ahead of the walk; when not,
    // the walk lists one entry at a time.
    virtual bool ReadsAhead() const = 0;
    // Files listed ahead of the walk, in listing order, with the filters
    // of the moment: each may be opened and read before the walk reaches it.
    virtual std::vector<std::shared_ptr<FileJob>> ReadAhead(const SharedFolder& folder,
                                                            const std::vector<std::string>& names,
                                                            const ScanSettings& now,
                                                            FolderWriters writers) = 0;
    // The file the walk reached: opened by its job (null when it has none, then here). While a
    // job is running elsewhere, those of `later` files are run.
    virtual OpenedFile Reach(std::shared_ptr<FileJob> job, const SharedFolder& folder,
                             const std::string& name, const ScanSettings& now,
                             FolderWriters writers, const std::vector<FileJob*>& later) = 0;
    // Reads the file last reached unless its job did, and appends it to `lists` as `name` in
    // `folder`; false when it has no checksums. `readError` gets a failed read's errno;
    // `keepReading` may stop a large file's read.
    virtual bool RecordReached(CandidateLists& lists, const std::string& folder,
                               const std::string& name, int& readError,
                               const KeepReadingFunction& keepReading) = 0;
    // Closes the file last reached, left out.
    virtual void LeaveReached() = 0;
};

}  // namespace vz
