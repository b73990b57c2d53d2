#pragma once
// What earlier scans read of each file, kept between runs so that a rescan reads only what
// changed. A value is given back only for the very file it was read from: same device, inode,
// size, and modification and change time to the nanosecond (a file rewritten with its
// modification time put back still shows a new change time), and only when both times are
// older than the cache's opening by more than a tick of the file system's clock: a file
// changed again within that tick would keep its times.
// A fault of the database (a folder that cannot be made or is another user's, a lock held
// too long, a damaged or read-only file, a full disk, a query that runs too long) turns the
// cache off for the rest of the scan and is said once (TakeWarning): a scan never stops for
// it. Nothing in the file is run: a schema other than the cache's own is made afresh.
// Entries are written by a thread of the cache's own, in large batches, so that a scan never
// waits for the disk; look-ups are made many at once, in the order of the database's keys.
// Every member may be called from any thread.
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "checksum/DigestTypes.h"
#include "checksum/KeyedHash.h"
#include "platform/DirListing.h"

namespace vz {

// Kept for every file a scan lists: its fields in the order that packs them closest.
struct CachedFile {
    std::uint64_t ends = 0;  // the key of the first (and last) block
    ContentHash hash;        // as the digest's; up to KeyedHashMaxSize under the cache's key
    // The file's bytes were found equal to those of the file whose stamp this is (ProofOf);
    // its own stamp's when it was read alone. Two files with the same proof hold equal bytes.
    std::uint64_t proof = 0;
    std::uint32_t crc = 0;
    bool hasEnds = false, hasWhole = false;
};

class ChecksumCache {
public:
    // The longest the cache waits, in all, for other programs' locks.
    static constexpr std::chrono::milliseconds LockWait{2000};

    // Opens the database in `folder`, making both when missing. Counts one scan. Entries are
    // kept only for files that had settled by `openedAt` (before any file was looked at).
    explicit ChecksumCache(
        const std::string& folder, std::chrono::milliseconds lockWait = LockWait,
        std::chrono::system_clock::time_point openedAt = std::chrono::system_clock::now());
    ~ChecksumCache();  // writes what is pending, then prunes
    ChecksumCache(const ChecksumCache&) = delete;
    ChecksumCache& operator=(const ChecksumCache&) = delete;

    bool Usable() const;
    // The fault that turned the cache off, once; empty otherwise.
    std::string TakeWarning();
    // The key of the keyed hashes stored here (SetKeyedHashKey).
    SipKey Key() const;
    // A hash of `stamp` under the key: a proof nobody can forge by choosing dates.
    std::uint64_t ProofOf(const FileStamp& stamp) const;

    std::optional<CachedFile> Find(const FileStamp& stamp);
    // The entries of all of `stamps` (one for each, by its place) in one pass over the table.
    std::vector<std::optional<CachedFile>> FindAll(const std::vector<FileStamp>& stamps);
    // Written with others in one transaction, on the cache's thread.
    void Store(const FileStamp& stamp, const CachedFile& file);
    // Returns once all stored so far is written, having given back the memory that held it
    // and the database's pages.
    void Flush();

private:
    struct Database;
    std::unique_ptr<Database> db_;
};

// The cache of `folder` opened on a thread of its own, from now on.
std::future<std::unique_ptr<ChecksumCache>> OpenChecksumCacheAside(const std::string& folder);

// $XDG_CACHE_HOME/vevizodav, or ~/.cache/vevizodav.
std::string DefaultCacheFolder();
// Removes the database from `folder`; false with the reason in `error` when it is still there.
bool ClearChecksumCache(const std::string& folder, std::string& error);

}  // namespace vz
