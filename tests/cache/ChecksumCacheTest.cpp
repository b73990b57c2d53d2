/*
 * Tests the checksum cache through whole scans, by direct calls on ChecksumCache and through the
 * command-line tool. Many tests take the rows of a scan without a cache as the truth and compare
 * scans with a cache against them. Scan wires a Collector and a CountingOpener into a pipeline and
 * returns what they gathered as a CachedScan. A ChecksumCache object stands for one run of the
 * program, so tests that need data to come from disk close one and open another. Entries are kept
 * only for files older than a clock tick, hence the waits between writing and scanning.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cache/ChecksumCache.h"
#include "search/NoProgress.h"
#include "search/ScanPipeline.h"
#include "support/ForgedCollision.h"
#include "support/LoopMount.h"
#include "support/TempTree.h"
#include "support/ToolRun.h"

namespace vz {
namespace {

using test::TempTree;

// The default wait for a locked database in ScanWithCache, which keeps the case with a lock held
// on purpose short. Tests where two scans really compete pass ChecksumCache::LockWait instead, as
// a wait this short could run out and add a warning.
constexpr std::chrono::milliseconds ShortWait{100};

// Serves as both observers of the pipeline in Scan and owns the result the pipeline fills, so
// rows, warnings and answered calls of one scan end up in one place.
class Collector : public NoProgress {
public:
    void Warning(const std::string& warning) override { warnings.push_back(warning); }
    void ProcessPendingEvents() override { ++answered; }

    // A line per group, the checked files marked.
    std::string Text() const {
        // An unchecked file starts a new line and a checked one is joined to the line before it:
        // a, then b and c checked, gives "\na +b +c". No groups give an empty string, and the
        // number of '+' signs is the number of checked files, which the tests rely on.
        std::string text;
        for (std::size_t i = 0; i < result.files.size(); ++i)
            text += (result.files[i].checked ? " +" : "\n") + result.Path(i);
        return text;
    }

    vz::ScanResult result;
    std::vector<std::string> warnings;
    int answered = 0;
};

// Counts each request to open a file, failed ones included, before passing it on. The count is how
// the tests tell whether checksums came from the cache or from reading.
class CountingOpener : public FileOpener {
public:
    int Open(std::string_view folder, std::string_view name, ReadOnlyFile& file) override {
        std::lock_guard<std::mutex> lock(mutex_);  // files are opened on several threads
        ++opens;
        return FileOpener::Open(folder, name, file);
    }
    int opens = 0;

private:
    std::mutex mutex_;
};

// The same size and seed give the same bytes, so a test can build a file's content again instead
// of keeping it. The seed is added before the low 11 bits are dropped, so neighbouring seeds give
// nearly the same bytes; the tests get differing content from the size or from a changed byte.
std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t k = 0; k < size; ++k)
        bytes[k] = static_cast<char>((k * 2654435761u + seed) >> 11);
    return bytes;
}

// Small and large copies, files that differ only in the middle, a hard link, and two files
// made to share CRC-32 and XXH3-128.
void MakeTree(const TempTree& tree) {
    tree.File("small1", "tiny text");
    tree.File("small2", "tiny text");
    // One letter differs and the length stays at 9 bytes, so size alone cannot keep this file out
    // of the group.
    tree.File("small3", "tinY text");
    const std::string big = Pattern(300 * 1024, 1);
    tree.Folder("backup");
    for (const char* name : {"big1", "backup/big2", "backup/big3"}) tree.File(name, big);
    // Puts one byte in place of the one at 150000: 150000 + 1 + 157199 is again 307200 bytes.
    // Start and end match the big copies, so only reading the middle tells the file apart.
    tree.File("bigMiddle", big.substr(0, 150000) + "X" + big.substr(150001));
    EXPECT_EQ(::link(tree.Path("big1").c_str(), tree.Path("bigLink").c_str()), 0);
    // original and copy must form a group and forged must stay out of it, although its checksums
    // equal theirs. This set is what a rescan still has to open, so a change to it changes the
    // open counts the tests expect.
    const auto [original, forged] = test::ForgedCollision(std::size_t{64} << 10, 20);
    tree.File("original", original);
    tree.File("copy", original);
    tree.File("forged", forged);
    tree.File("unique", Pattern(5000, 2));
}

struct CachedScan {
    std::string rows;
    std::vector<std::string> warnings;
    int opens = 0;
    int answered = 0;  // times the scan let its observer answer
};

// With `cache`, or else with the one being opened, if any.
CachedScan Scan(const std::string& root, bool readAll, ChecksumCache* cache,
                std::future<std::unique_ptr<ChecksumCache>> opening = {}) {
    ScanSettings settings;
    settings.ReadAll = readAll;
    CandidateLists lists;
    Collector observer;
    CountingOpener opener;
    // Declared after the observer and the opener, so it is destroyed before the objects it was
    // given.
    ScanPipeline pipeline(settings, observer, observer, opener);
    pipeline.UseCache(cache);
    // A default-made future is not valid, so callers that pass none keep the plain pointer set
    // just before, which may be null for a scan without a cache.
    if (opening.valid()) pipeline.UseCache(std::move(opening));
    pipeline.Run({root}, lists, observer.result);
    return CachedScan{observer.Text(), observer.warnings, opener.opens, observer.answered};
}

// Files just written are not kept until their times are a tick of the clock old.
void LetTimesSettle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

// The cache lives for this one scan and is closed on return, so the next call on the same folder
// opens the database afresh and sees only what reached the disk.
CachedScan ScanWithCache(const std::string& root, const std::string& cacheFolder, bool readAll,
                         std::chrono::milliseconds busyTimeout = ShortWait) {
    ChecksumCache cache(cacheFolder, busyTimeout);
    return Scan(root, readAll, &cache);
}

class ChecksumCacheScan : public testing::TestWithParam<bool> {  // reading every file
protected:
    // A folder below the temporary one that does not exist yet, so the first scan also covers the
    // cache making its own folder. It lies outside the scanned tree, where the database would
    // become a file to scan.
    std::string CacheFolder() const { return cacheHome.Path("vevizodav"); }
    TempTree tree, cacheHome;
};

INSTANTIATE_TEST_SUITE_P(BothModes, ChecksumCacheScan, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ReadAll" : "SizeFirst"; });

TEST_P(ChecksumCacheScan, RescanOfAnUnchangedTreeOpensNothingAndFindsTheSameGroups) {
    MakeTree(tree);
    // Without this wait the first scan would not keep the entries of the files just written, and
    // the second would open them again.
    LetTimesSettle();
    // Scanned before any cache exists, so these rows owe nothing to it.
    const CachedScan without = Scan(tree.Root(), GetParam(), nullptr);

    const CachedScan first = ScanWithCache(tree.Root(), CacheFolder(), GetParam());
    const CachedScan again = ScanWithCache(tree.Root(), CacheFolder(), GetParam());

    EXPECT_EQ(first.rows, without.rows);
    EXPECT_EQ(again.rows, without.rows);
    // The forged file shares checksums with the copies but was never found equal to them: it
    // is compared again (read with its set, or against the first copy).
    EXPECT_EQ(again.opens, GetParam() ? 2 : 4);
    EXPECT_TRUE(first.warnings.empty() && again.warnings.empty());
}

// Rewritten in place with the modification time put back: only the change time tells.
TEST_P(ChecksumCacheScan, ContentChangedWithItsDatePutBackIsReadAgain) {
    // Gives the pairs 100a and 100b, and 204800a and 204800b. The second loop spells out these
    // names, so a changed size must be changed there too.
    for (const std::size_t size : {std::size_t{100}, std::size_t{200} * 1024}) {
        const std::string name = std::to_string(size);
        const std::string content = Pattern(size, 3);
        tree.File(name + "a", content);
        tree.File(name + "b", content);
    }
    const std::string together = ScanWithCache(tree.Root(), CacheFolder(), GetParam()).rows;
    // Two pairs with one checked file each make two '+' signs.
    EXPECT_EQ(std::count(together.begin(), together.end(), '+'), 2) << together;

    for (const char* name : {"100b", "204800b"}) {
        struct stat before {};
        ASSERT_EQ(::stat(tree.Path(name).c_str(), &before), 0);
        std::string content = Pattern(static_cast<std::size_t>(before.st_size), 3);
        // Flips one bit in the middle, at offset 102400 of the large file, so the size stays and
        // the file's first and last bytes are as before.
        content[content.size() / 2] ^= 1;
        tree.File(name, content);
        // Puts back access and modification time to the nanosecond. The call itself moves the
        // change time, which a program cannot set, and that leaves the one trace the cache can go
        // by.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path(name).c_str(), times, 0), 0);
    }

    // Both pairs now differ, so no group may be left; a stale entry for either file would bring
    // its group back.
    EXPECT_EQ(ScanWithCache(tree.Root(), CacheFolder(), GetParam()).rows, "");
}

// Each way the cache can fail: one warning, and the rows of a scan without it.
TEST(ChecksumCacheFaults, EachGivesOneWarningAndTheSameRows) {
    TempTree tree;
    MakeTree(tree);
    LetTimesSettle();
    const std::string expected = Scan(tree.Root(), false, nullptr).rows;
    struct Case {
        const char* name;
        // Spoils the cache in `folder`, which works so far, or names another; returns what
        // must stay alive during the scan.
        std::function<std::shared_ptr<void>(std::string& folder)> spoil;
        bool startedAfresh;  // the next scan uses it again
    };
    // Runs SQL on the cache's database over a connection of its own. The returned pointer closes
    // that connection when the last copy goes: a caller that drops it closes at once, while the
    // lock case hands it on so that its open transaction, and with it the lock, lasts through the
    // scan.
    const auto execute = [](const std::string& folder, const char* sql) {
        sqlite3* db = nullptr;
        sqlite3_open((folder + "/checksums.sqlite").c_str(), &db);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        return std::shared_ptr<void>(db, [](void* d) { sqlite3_close(static_cast<sqlite3*>(d)); });
    };
    const Case cases[] = {
        {"damaged file",
         [](std::string& folder) {
             // Opening with "wb" empties the database and the text replaces it, so what is left
             // has no SQLite header.
             std::FILE* file = std::fopen((folder + "/checksums.sqlite").c_str(), "wb");
             std::fputs(std::string(8192, 'x').c_str(), file);
             std::fclose(file);
             return nullptr;
         },
         true},
        {"database locked by another program",
         [&](std::string& folder) { return execute(folder, "BEGIN EXCLUSIVE"); }, false},
        {"folder that cannot be made",
         [](std::string& folder) {
             // The parameter is a reference, so the scan that follows uses this path instead of
             // the cache just filled.
             folder = "/proc/vz-cache-test";  // not even root may make one there
             return nullptr;
         },
         false},
        {"made by a newer version",
         [&](std::string& folder) {
             // user_version is a number SQLite stores for the application and does not interpret
             // itself. The cache is expected to give up a file that carries 99 and start a new
             // one.
             execute(folder, "PRAGMA user_version = 99");
             return nullptr;
         },
         true},
        // Nothing in the file runs: each would never end if it did.
        {"trigger",
         [&](std::string& folder) {
             // The trigger counts the rows of a recursive query without an end, so a single UPDATE
             // of meta that fired it would hang the test.
             execute(folder,
                     "CREATE TRIGGER t AFTER UPDATE ON meta BEGIN SELECT count(*) FROM (WITH"
                     " RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x"
                     " FROM r); END");
             return nullptr;
         },
         true},
        {"view over a table of the cache",
         [&](std::string& folder) {
             // After this, meta still answers a SELECT with the same rows but is a view and no
             // longer a table, so a check that only reads from it would notice nothing.
             execute(folder, "ALTER TABLE meta RENAME TO m; CREATE VIEW meta AS SELECT * FROM m");
             return nullptr;
         },
         true},
        {"table of another program",
         [&](std::string& folder) {
             // The cache's own tables stay as they were here. The file must still be refused,
             // which asks for a check of the whole schema and not only of the tables the cache
             // uses.
             execute(folder, "CREATE TABLE other(x)");
             return nullptr;
         },
         true},
        {"column of another program",
         [&](std::string& folder) {
             execute(folder, "ALTER TABLE files ADD COLUMN other INTEGER");
             return nullptr;
         },
         true},
        {"index of another program",
         [&](std::string& folder) {
             execute(folder, "CREATE INDEX other ON files(seen)");
             return nullptr;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cache home for each case, so the damage of one cannot reach the next. The scanned
        // tree is shared because the cases do not change it.
        TempTree cacheHome;
        std::string folder = cacheHome.Path("vevizodav");
        // Fills a working cache first, since most of the cases edit a database that must already
        // exist; the rows of this scan do not matter.
        ScanWithCache(tree.Root(), folder, false);
        // Must stay a named variable to the end of the pass: as a temporary it would be gone
        // before the scan, and with it the lock.
        const std::shared_ptr<void> held = c.spoil(folder);

        const CachedScan spoilt = ScanWithCache(tree.Root(), folder, false);

        EXPECT_EQ(spoilt.rows, expected);
        EXPECT_EQ(spoilt.warnings.size(), 1u);
        // The lock is still held and the impossible folder still impossible at this point, so only
        // the other cases can expect the next scan to work.
        if (!c.startedAfresh) continue;
        const CachedScan next = ScanWithCache(tree.Root(), folder, false);
        EXPECT_EQ(next.rows, expected);
        EXPECT_TRUE(next.warnings.empty());
        // The same count as a rescan with this setting on an intact cache. It shows that the scan
        // after the fault stored its entries in a new database; without them the small and big
        // files would be opened as well.
        EXPECT_EQ(next.opens, 4) << "only the forged pair's set is read";
    }
}

TEST(ChecksumCacheFaults, TwoScansAtOnceBothUseIt) {
    TempTree tree, cacheHome;
    MakeTree(tree);
    const std::string expected = Scan(tree.Root(), false, nullptr).rows;
    const std::string folder = cacheHome.Path("vevizodav");
    CachedScan one, two;
    // LockWait on both sides, because each scan may find the database locked by the other and must
    // wait its turn without a warning.
    std::thread other(
        [&] { one = ScanWithCache(tree.Root(), folder, false, ChecksumCache::LockWait); });
    two = ScanWithCache(tree.Root(), folder, true, ChecksumCache::LockWait);
    // one is written by the other thread, so it may be read only after the join.
    other.join();
    EXPECT_EQ(one.rows, expected);
    EXPECT_TRUE(one.warnings.empty() && two.warnings.empty());

    // And two programs, as the window and the tool would.
    const test::ScopedEnv home("XDG_CACHE_HOME", cacheHome.Root());
    // Both are started before either is waited for, so that they can overlap. The environment
    // variable points them at the database the two threads have just used.
    test::StartedTool first(VZ_SCAN_TOOL, {tree.Root()}), second(VZ_SCAN_TOOL, {tree.Root()});
    const test::ToolRun a = first.Wait(), b = second.Wait();
    EXPECT_EQ(a.exitCode, 0);
    EXPECT_EQ(b.exitCode, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err + b.err, "");
}

TEST(ChecksumCacheStore, KeepsAValueOnlyForTheWholeStamp) {
    TempTree cacheHome;
    // In order: device, inode, size, then seconds and nanoseconds of the modification and of the
    // change time. The times lie a few seconds after 1970, so the file counts as settled and its
    // entry is kept.
    const FileStamp stamp{1, 2, 300, 4, 5, 6, 7};
    CachedFile file;
    file.hasWhole = true;
    file.crc = 0xdeadbeef;
    file.hash = ContentHash{8, 9};
    {
        ChecksumCache cache(cacheHome.Root());
        cache.Store(stamp, file);
    }
    // A second object on the same folder, so the values found have been written to the database
    // and read back.
    ChecksumCache cache(cacheHome.Root());
    const std::optional<CachedFile> found = cache.Find(stamp);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->crc, 0xdeadbeef);
    EXPECT_EQ(found->hash, file.hash);
    // Only the whole-file values were stored, so the entry must not claim to know the ends as
    // well.
    EXPECT_FALSE(found->hasEnds);
    for (std::int64_t FileStamp::*field :
         {&FileStamp::size, &FileStamp::mtimeSec, &FileStamp::mtimeNsec, &FileStamp::ctimeSec,
          &FileStamp::ctimeNsec}) {
        // One field is off by one at a time while device and inode stay, so the row is still there
        // under its key and only the comparison of that field can reject it.
        FileStamp changed = stamp;
        ++(changed.*field);
        EXPECT_FALSE(cache.Find(changed));
    }
    struct stat st {};
    ASSERT_EQ(::stat(cacheHome.Path("checksums.sqlite").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file changed in this tick of the clock may change again unseen: nothing said of it now is
// kept, nor can its proof be matched by a later scan.
TEST(ChecksumCacheStore, AFileJustChangedIsNeitherKeptNorGivenAProofForLater) {
    TempTree cacheHome;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    // settled has times long past; fresh carries the current second as both of its times.
    const FileStamp settled{1, 2, 300, 4, 5, 6, 7}, fresh{1, 3, 300, now, 0, now, 0};
    CachedFile file;
    file.hasWhole = true;
    std::uint64_t proofs[2][2] = {};
    for (int scan = 0; scan < 2; ++scan) {
        ChecksumCache cache(cacheHome.Root());
        // The first pass starts with an empty database and the second finds what the first stored.
        // fresh is stored in both passes and must not turn up in the second.
        EXPECT_EQ(cache.Find(settled).has_value(), scan == 1);
        EXPECT_FALSE(cache.Find(fresh));
        cache.Store(settled, file);
        cache.Store(fresh, file);
        proofs[scan][0] = cache.ProofOf(settled);
        proofs[scan][1] = cache.ProofOf(fresh);
    }
    // The proof of a settled file must be the same for both openings, or nothing proved by one
    // scan would hold in the next. That of a fresh file must differ.
    EXPECT_EQ(proofs[0][0], proofs[1][0]);
    EXPECT_NE(proofs[0][1], proofs[1][1]);
}

// One pass over the table in key order: stretches of rows nobody asked for, another device's
// rows between, inodes that sort below zero in the database, and the same file asked twice.
TEST(ChecksumCacheStore, FindAllGivesEachStampItsOwnEntry) {
    TempTree cacheHome;
    const auto stampOf = [](std::uint64_t device, std::uint64_t inode) {
        return FileStamp{device, inode, 300, 4, 5, 6, 7};
    };
    // The checksum follows from the inode, 22 for inode 3 for example, so an entry handed to a
    // stamp with another inode shows.
    const auto entryOf = [](std::uint64_t inode) {
        CachedFile file;
        file.hasWhole = true;
        file.crc = static_cast<std::uint32_t>(inode * 7 + 1);
        return file;
    };
    // SQLite's integers are signed with 64 bits, so high + 5 is stored as a negative number and
    // comes before inode 1 of the same device, although it is larger as an unsigned value.
    const std::uint64_t high = std::uint64_t{1} << 63;
    std::vector<FileStamp> stored;
    for (const std::uint64_t device : {1u, 2u, 3u}) {
        for (std::uint64_t inode = 1; inode <= 500; ++inode)
            stored.push_back(stampOf(device, inode));
        stored.push_back(stampOf(device, high + 5));
    }
    {
        ChecksumCache cache(cacheHome.Root());
        for (const FileStamp& stamp : stored) cache.Store(stamp, entryOf(stamp.inode));
    }
    // Has the device and inode of a stored row but a modification time one nanosecond later: the
    // pass over the table meets its key and must still return nothing.
    FileStamp changed = stampOf(2, 50);
    ++changed.mtimeNsec;
    // Deliberately out of key order, so the answers have to be put back in the order of the
    // questions. Each entry of held belongs to the stamp at the same index.
    const std::vector<FileStamp> asked{stampOf(2, 500),      stampOf(1, 3),   stampOf(1, 4),
                                       stampOf(1, 200),      stampOf(1, 501), stampOf(2, high + 5),
                                       stampOf(1, 3),        changed,         stampOf(3, 1),
                                       stampOf(1, high + 5), stampOf(4, 1),   stampOf(2, 7),
                                       stampOf(3, high + 6), stampOf(1, 499)};
    // The four false ones are an inode past the last stored one, the changed stamp, a device with
    // no rows, and an inode right after a stored one in the range above the sign bit.
    const std::vector<bool> held{true,  true, true, true,  false, true,  true,
                                 false, true, true, false, true,  false, true};
    ChecksumCache cache(cacheHome.Root());
    const std::vector<std::optional<CachedFile>> found = cache.FindAll(asked);
    ASSERT_EQ(found.size(), asked.size());
    for (std::size_t k = 0; k < asked.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(found[k].has_value(), held[k]);
        if (held[k]) {
            EXPECT_EQ(found[k]->crc, entryOf(asked[k].inode).crc);
        }
        // Asking for a single stamp must agree with asking for all of them at once.
        EXPECT_EQ(cache.Find(asked[k]).has_value(), held[k]);
    }
    EXPECT_TRUE(cache.FindAll({}).empty());
}

// Stores from many threads, more than a batch each, are all written by Flush, the last one of
// a file winning.
TEST(ChecksumCacheStore, EveryStoreIsWrittenByFlush) {
    TempTree cacheHome;
    constexpr std::uint64_t Threads = 4, Each = 10000;
    ChecksumCache cache(cacheHome.Root());
    std::vector<std::thread> threads;
    for (std::uint64_t t = 0; t < Threads; ++t) {
        threads.emplace_back([&cache, t] {
            for (std::uint64_t n = 0; n < Each; ++n) {
                CachedFile file;
                file.hasEnds = true;
                file.ends = n;
                // Each thread has its own range of inodes, so no file is stored by two threads:
                // thread 2 with n = 5 writes inode 20005.
                cache.Store(FileStamp{1, t * Each + n, 10, 0, 0, 0, 0}, file);
                file.ends = n + 1;
                // Every third file is stored a second time with a value one higher, which must
                // replace the first even when both wait in the same batch.
                if (n % 3 == 0) cache.Store(FileStamp{1, t * Each + n, 10, 0, 0, 0, 0}, file);
            }
        });
    }
    // All stores must be done before Flush, which can write only what has been handed in by then.
    for (std::thread& thread : threads) thread.join();
    cache.Flush();
    std::vector<FileStamp> all;
    for (std::uint64_t inode = 0; inode < Threads * Each; ++inode)
        all.push_back(FileStamp{1, inode, 10, 0, 0, 0, 0});
    const std::vector<std::optional<CachedFile>> found = cache.FindAll(all);
    for (std::uint64_t inode = 0; inode < Threads * Each; ++inode) {
        ASSERT_TRUE(found[inode]) << inode;
        // Works back from the inode to the value stored last: 20005 gives n = 5 and expects 5,
        // while 20006 gives n = 6, a multiple of three, and expects 7.
        const std::uint64_t n = inode % Each;
        ASSERT_EQ(found[inode]->ends, n % 3 == 0 ? n + 1 : n) << inode;
    }
}

// Flush gives back what held the batches: the stores after it, more than a batch, are kept
// all the same.
TEST(ChecksumCacheStore, StoresAfterAFlushAreWrittenByTheNext) {
    TempTree cacheHome;
    constexpr std::uint64_t Rounds = 3, Each = 5000;
    ChecksumCache cache(cacheHome.Root());
    std::vector<FileStamp> all;
    for (std::uint64_t round = 0; round < Rounds; ++round) {
        for (std::uint64_t n = 0; n < Each; ++n) {
            CachedFile file;
            file.hasEnds = true;
            // The round number is the stored value, so the check can tell which round an entry
            // came from: inode 7000 belongs to round 1.
            file.ends = round;
            all.push_back(FileStamp{1, round * Each + n, 10, 0, 0, 0, 0});
            cache.Store(all.back(), file);
        }
        cache.Flush();
    }
    const std::vector<std::optional<CachedFile>> found = cache.FindAll(all);
    for (std::uint64_t inode = 0; inode < Rounds * Each; ++inode) {
        ASSERT_TRUE(found[inode]) << inode;
        ASSERT_EQ(found[inode]->ends, inode / Each) << inode;
    }
}

TEST(ChecksumCacheStore, EntriesNoScanFindsAreDroppedInTime) {
    TempTree cacheHome;
    const FileStamp kept{1, 1, 10, 0, 0, 0, 0}, dropped{1, 2, 10, 0, 0, 0, 0};
    CachedFile file;
    file.hasEnds = true;
    {
        ChecksumCache cache(cacheHome.Root());
        cache.Store(kept, file);
        cache.Store(dropped, file);
    }
    // Each temporary cache is closed at the end of its statement, so this makes 60 separate runs
    // that ask only for kept. The count has to exceed the number of runs for which the cache holds
    // on to an entry nobody asks for.
    for (int scan = 0; scan < 60; ++scan) ChecksumCache(cacheHome.Root()).Find(kept);
    ChecksumCache cache(cacheHome.Root());
    EXPECT_TRUE(cache.Find(kept));
    EXPECT_FALSE(cache.Find(dropped));
}

// Entries one scan wrote are marked seen again over several rescans, not all in one, and none
// that every scan finds is ever dropped.
TEST(ChecksumCacheStore, EntriesFoundAreMarkedSeenOverSeveralRescans) {
    TempTree cacheHome;
    constexpr std::uint64_t Files = 64;
    std::vector<FileStamp> stamps;
    // Inodes 1000 apart, so the marking must spread over entries whose inodes are not neighbours.
    for (std::uint64_t inode = 1; inode <= Files; ++inode)  // spread over many inodes
        stamps.push_back(FileStamp{1, inode * 1000, 10, 0, 0, 0, 0});
    CachedFile file;
    file.hasEnds = true;
    {
        ChecksumCache cache(cacheHome.Root());
        for (const FileStamp& stamp : stamps) cache.Store(stamp, file);
    }
    std::map<std::int64_t, std::uint64_t> lastMarked;  // entries by the scan that marked them
    for (int scan = 0; scan < 30; ++scan) {
        ChecksumCache cache(cacheHome.Root());
        // Every run finds all entries, so none has a reason to be dropped, whichever of them this
        // run marks.
        for (const std::optional<CachedFile>& found : cache.FindAll(stamps)) ASSERT_TRUE(found);
    }
    sqlite3* db = nullptr;
    // Reads the column directly, as it is not part of what a lookup returns. The caches are closed
    // by now, so their marks are on disk.
    ASSERT_EQ(sqlite3_open(cacheHome.Path("checksums.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* seen = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT seen FROM files", -1, &seen, nullptr), SQLITE_OK);
    while (sqlite3_step(seen) == SQLITE_ROW) ++lastMarked[sqlite3_column_int64(seen, 0)];
    sqlite3_finalize(seen);
    sqlite3_close(db);
    // Four different runs at least must be the last to have marked something, so the work was
    // shared out.
    EXPECT_GE(lastMarked.size(), 4u);
    for (const auto& [scan, entries] : lastMarked) {
        // The entries were stored by run 1, so a row still at 1 was not marked in any of the 30
        // rescans.
        EXPECT_GT(scan, 1) << "never marked seen again";
        // At most 32 of the 64 entries may carry the same run, so no single rescan has rewritten
        // them all.
        EXPECT_LE(entries, Files / 2) << "scan " << scan;
    }
}

TEST(ChecksumCacheTool, NoCacheLeavesItAloneAndClearCacheEmptiesIt) {
    TempTree tree, cacheHome;
    MakeTree(tree);
    const test::ScopedEnv home("XDG_CACHE_HOME", cacheHome.Root());
    const std::string database = cacheHome.Path("vevizodav/checksums.sqlite");

    const test::ToolRun uncached = test::RunProgram(VZ_SCAN_TOOL, {"--no-cache", tree.Root()});
    // Any result but 0 from access means the database is not there: the uncached run must not even
    // create it.
    EXPECT_NE(::access(database.c_str(), F_OK), 0);
    const test::ToolRun cached = test::RunProgram(VZ_SCAN_TOOL, {tree.Root()});
    EXPECT_EQ(::access(database.c_str(), F_OK), 0);
    EXPECT_EQ(cached.out, uncached.out);

    const test::ToolRun cleared = test::RunProgram(VZ_SCAN_TOOL, {"--clear-cache"});
    EXPECT_EQ(cleared.exitCode, 0);
    // Clearing removes the database file itself and not only its rows.
    EXPECT_NE(::access(database.c_str(), F_OK), 0);

    // A damaged cache: said once on stderr, and the same rows.
    EXPECT_EQ(::mkdir(cacheHome.Path("vevizodav").c_str(), 0700) == 0 || errno == EEXIST, true);
    // Puts plain text where the tool expects its database, after the clearing above has removed
    // the real one.
    std::FILE* file = std::fopen(database.c_str(), "wb");
    std::fputs(std::string(4096, 'x').c_str(), file);
    std::fclose(file);
    const test::ToolRun damaged = test::RunProgram(VZ_SCAN_TOOL, {tree.Root()});
    EXPECT_EQ(damaged.out, uncached.out);
    // One line break stands for one line on stderr.
    EXPECT_EQ(std::count(damaged.err.begin(), damaged.err.end(), '\n'), 1) << damaged.err;
}

// Another program holds the database's write lock: the scan waits for it once, briefly (not a
// timing: a hang would stop the test), says so, and finds the groups without the cache. With
// the cache opened aside, as the window opens it, the observer is answered while it waits.
TEST(ChecksumCacheFaults, ALockOfAnotherProgramCostsOneShortWaitAndOneWarning) {
    TempTree tree, cacheHome;
    MakeTree(tree);
    const std::string expected = Scan(tree.Root(), false, nullptr).rows;
    const std::string folder = cacheHome.Path("vevizodav");
    // Creates the database, so that the child has a file to lock.
    ScanWithCache(tree.Root(), folder, false);
    // One pipe carries the child's report that it holds the lock; the other does no more than keep
    // the child waiting until the parent closes its end.
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t child = ::fork();
    // The child first closes its copy of the writing end: with that open, its read below would not
    // end when the parent closes the other copy.
    if (child == 0) {
        ::close(toChild[1]);
        sqlite3* db = nullptr;
        const bool held =
            sqlite3_open((folder + "/checksums.sqlite").c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        char byte = held ? 'y' : 'n';
        // Reports, then blocks until the parent closes the pipe. Leaving through _exit ends the
        // process and frees the lock without running the destructors copied from the parent, which
        // would delete its temporary folders.
        if (::write(fromChild[1], &byte, 1) == 1) (void)!::read(toChild[0], &byte, 1);
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    char held = 0;
    // Waits for the child's report, so that the scans below cannot start before the lock is taken.
    ASSERT_EQ(::read(fromChild[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    for (const bool aside : {false, true}) {
        SCOPED_TRACE(aside ? "opened aside" : "opened by the scan");
        const auto start = std::chrono::steady_clock::now();
        // Opened aside, the cache arrives as a future that the pipeline waits for; otherwise
        // ScanWithCache opens it before the scan starts. Both meet the same lock.
        const CachedScan scan =
            aside ? Scan(tree.Root(), false, nullptr, OpenChecksumCacheAside(folder))
                  : ScanWithCache(tree.Root(), folder, false, ChecksumCache::LockWait);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(scan.rows, expected);
        EXPECT_EQ(scan.warnings.size(), 1u);
        // Leaves ample room for one wait on a slow machine, while a scan that waited anew for one
        // file after another would soon pass it.
        EXPECT_LT(took.count(), 4 * std::chrono::duration<double>(ChecksumCache::LockWait).count());
        if (aside) {
            // A scan that blocked on the future in one piece would answer its observer only a few
            // times.
            EXPECT_GT(scan.answered, 10);
        }
    }
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ::waitpid(child, nullptr, 0);
}

// A row given another file's checksums, one of them as the cache never writes it.
TEST_P(ChecksumCacheScan, RowsEditedByHandNeverGroupDifferentFiles) {
    // Same size but different content, so only the checksums can keep a and b apart.
    tree.File("a", std::string(3000, 'a'));
    tree.File("b", std::string(3000, 'b'));
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(tree.Path("a").c_str(), &a), 0);
    ASSERT_EQ(::stat(tree.Path("b").c_str(), &b), 0);
    LetTimesSettle();
    // The two texts are SQL expressions over b's row that go into the UPDATE below; a plain column
    // name copies the value unchanged.
    struct Edit {
        const char* name;
        const char* crc;   // of b's row
        const char* high;  // of b's hash
    };
    // Read carelessly, each edit would pass for b's real value: SQLite turns a blob of digits into
    // the same number, and adding 2 to the power of 32 leaves the low 32 bits of the checksum as
    // they were.
    const Edit edits[] = {
        {"checksum as bytes", "CAST(CAST(crc AS TEXT) AS BLOB)", "hash_high"},
        {"checksum of 33 bits", "crc + 4294967296", "hash_high"},
        {"hash as bytes", "crc", "CAST(CAST(hash_high AS TEXT) AS BLOB)"},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        TempTree home;
        const std::string folder = home.Path("vevizodav");
        ScanWithCache(tree.Root(), folder, GetParam());
        // Gives a's row all of b's checksums and b's proof but leaves its stamp alone, so a lookup
        // for a still finds the row. The columns of the SELECT must stay in the order of the SET
        // list.
        const std::string sql =
            std::string(
                "UPDATE files SET (ends, crc, hash_low, hash_high, proof) = (SELECT ends, ") +
            edit.crc + ", hash_low, " + edit.high +
            ", proof FROM files WHERE inode = " + std::to_string(b.st_ino) +
            ") WHERE inode = " + std::to_string(a.st_ino);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder + "/checksums.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        // Shows that a had a row to edit, which depends on the wait before the first scan.
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);

        EXPECT_EQ(ScanWithCache(tree.Root(), folder, GetParam()).rows, "");
    }
}

// Root pointed at another user's folders (sudo keeps HOME): it neither uses the cache there nor
// makes a folder of its own in them.
TEST(ChecksumCacheFaults, AFolderOfAnotherUserIsNeitherUsedNorMadeIn) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    // Needs no account of that number; it only has to differ from root's.
    constexpr uid_t Other = 12345;
    TempTree tree;
    MakeTree(tree);
    const std::string expected = Scan(tree.Root(), false, nullptr).rows;
    for (const bool cacheFolderExists : {true, false}) {
        SCOPED_TRACE(cacheFolderExists ? "the cache folder is another user's"
                                       : "the home is another user's");
        TempTree home;
        // In the second case neither "cache" nor the folder in it exists, so the cache would have
        // to make both inside a home that is not its user's.
        const std::string folder = home.Path(cacheFolderExists ? "vevizodav" : "cache/vevizodav");
        if (cacheFolderExists) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        }
        const std::string given = cacheFolderExists ? folder : home.Root();
        ASSERT_EQ(::chown(given.c_str(), Other, Other), 0);

        const CachedScan scan = ScanWithCache(tree.Root(), folder, false);

        EXPECT_EQ(scan.rows, expected);
        EXPECT_EQ(scan.warnings.size(), 1u);
        // Looks for the first thing the cache would have made in each case: its database in the
        // given folder, or the folder "cache" in the given home. Root's permissions would allow
        // both, so only a look at the owner can prevent them.
        EXPECT_NE(
            ::access(
                (cacheFolderExists ? folder + "/checksums.sqlite" : home.Path("cache")).c_str(),
                F_OK),
            0);
    }
}

// Truncates and writes the existing file instead of replacing it, so a rewritten file keeps its
// inode and its stamp can stay the same.
void WriteFile(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
}

// Right after the clock enters a new even second: a tick of any of these file systems.
void WaitForATickToStart() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto tick = std::chrono::seconds(2);
    // At 7.3 seconds the remainder is 1.3, so the sleep is 0.71 seconds and ends at 8.01. Starting
    // just inside a tick leaves nearly all of it for the steps that must share one.
    std::this_thread::sleep_for(tick - now % tick + std::chrono::milliseconds(10));
}

// File systems that keep times of whole seconds (ext4 with small inodes) or two (FAT, which
// keeps no change time): a file rewritten in the tick its times were taken in keeps them.
class ChecksumCacheCoarseTimes : public testing::TestWithParam<const char*> {
protected:
    static std::vector<test::LoopMount::Way> Ways(const std::string& type) {
        // Inodes of 128 bytes have no room for the part of a time below a second, so ext4 falls
        // back to whole seconds.
        if (type == "ext4")
            return {{"ext4 with 128-byte inodes", "mkfs.ext4 -q -F -I 128", "mount -o loop"}};
        return {{"vfat", "mkfs.vfat", "mount -o loop -t vfat"},
                {"vfat through FUSE", "mkfs.vfat", "fusefat -o rw+"}};
    }
};

INSTANTIATE_TEST_SUITE_P(Kinds, ChecksumCacheCoarseTimes, testing::Values("ext4", "vfat"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(ChecksumCacheCoarseTimes, AFileRewrittenInTheSameTickIsNeverGroupedFromTheCache) {
    test::LoopMount mount(Ways(GetParam()));
    if (!mount.Mounted()) GTEST_SKIP() << mount.Why();
    TempTree cacheHome;
    const std::string folder = cacheHome.Path("vevizodav");
    // Outlives the loops because the last check scans the folder of the last attempt again.
    std::string root;
    for (const bool readAll : {false, true}) {
        SCOPED_TRACE(readAll ? "reading every file" : "size first");
        bool sameTick = false;
        // A slow machine may carry the rewrite into the next tick, and such an attempt proves
        // nothing, so up to three are made until one keeps the times.
        for (int attempt = 0; attempt < 3 && !sameTick; ++attempt) {
            // New files each time: FAT through FUSE keeps a rewritten file's first times.
            root = mount.Point() + "/" + std::to_string(readAll) + std::to_string(attempt);
            ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
            const std::string a = root + "/a", b = root + "/b";
            WaitForATickToStart();
            WriteFile(a, std::string(100, 'a'));
            WriteFile(b, std::string(100, 'a'));
            struct stat before {
            }, after{};
            ASSERT_EQ(::stat(a.c_str(), &before), 0);
            // Both files hold the same text here, so this scan must find them as a group; it is
            // also the moment when a wrong entry for a could be stored.
            EXPECT_NE(ScanWithCache(root, folder, readAll).rows, "");
            // Same length and other content, within the tick if all goes well. The call below then
            // puts the modification time back.
            WriteFile(a, std::string(100, 'b'));
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
            ASSERT_EQ(::stat(a.c_str(), &after), 0);
            // Only with equal stamps does the cache have no means of noticing the rewrite, and
            // that is the case to test.
            sameTick = StampOf(after) == StampOf(before);
            if (sameTick) {
                // The files differ now, so the group may come back only from checksums kept too
                // early.
                EXPECT_EQ(ScanWithCache(root, folder, readAll).rows, "");
            }
        }
        // Fails when no attempt hit the case, so the test cannot pass without having checked
        // anything.
        EXPECT_TRUE(sameTick) << "the rewrite never kept the file's times";
    }
    // Once a tick has passed, what is read is kept and used.
    WaitForATickToStart();
    // The files are a tick old by now, so this scan may keep what it reads, and the next one opens
    // nothing.
    ScanWithCache(root, folder, false);
    EXPECT_EQ(ScanWithCache(root, folder, false).opens, 0);
}

}  // namespace
}  // namespace vz
