#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace vz {

struct ScanSettings {
    bool SubDir = true;
    bool FileDate = false;
    bool FileSize = false;
    DateTimeValue DateFrom = 0;  // 0 or less: no bound
    DateTimeValue DateTo = 0;
    std::int32_t SizeMin = 0;  // kilobytes of 1000 bytes; 0 or less: no bound
    std::int32_t SizeMax = 0;
    // Every file that passes the filters is read whole, in listing order, and the rows come in
    // the order earlier versions gave; otherwise only files whose size repeats are read.
    bool ReadAll = false;
    // What the walk leaves out besides the filters. Folders whose name begins with a full
    // stop are entered only with HiddenFolders; the excluded folders are absolute paths, left
    // out with all they hold; the names are NamePatterns text.
    bool HiddenFolders = false;
    std::vector<std::string> ExcludedFolders{};
    std::string ExcludedNames{};
    // Checksums of files unchanged since an earlier scan are taken from the checksum cache.
    bool UseCache = true;
    // Folders the user protected, remembered so that a folder row of the same path comes back
    // protected. The walk does not read them: a result is protected by its protected rows.
    std::vector<std::string> ProtectedFolders{};
    // Which copy of a group comes first and stays: the keep priorities as saved words
    // ("newest", "-oldest" when switched off); none means the default order.
    std::vector<std::string> KeepOrder{};
    // Only the groups in which a protected folder holds a copy are listed.
    bool OnlyProtected = false;
    // After a removal or a move to the trash, the folders it left empty are removed too.
    bool PruneEmpty = false;
    // A clean-up's journal, which its undo reads, is pruned once it is older than this.
    std::int32_t KeepJournalDays = 90;
};

// Kilobytes of 1000 bytes, rounded half to even, as the size filter counts them.
std::int64_t KilobytesRoundedHalfEven(std::int64_t bytes);
// The size and date filters: true when the file is left out.
bool Excluded(const ScanSettings& settings, std::int64_t size, std::int32_t packedDate);

}  // namespace vz
