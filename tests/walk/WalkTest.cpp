/*
 * Runs the folder walk over real temporary trees and checks which files are recorded, what is
 * reported as skipped, how filters and Cancel act, and that reading on threads gives the same
 * result. The fixture shares one set of settings, lists and observer, and Scan builds a walker on
 * them. Tests step into a running walk through the observer's hooks, which change settings, files
 * or the running flag. Since lists grow with each scan, tests that scan more than once clear them
 * first, mostly through Rescan.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "compare/FileJobs.h"
#include "platform/DateTime.h"
#include "reading/PieceReader.h"
#include "support/TempTree.h"
#include "walk/CandidateLists.h"
#include "walk/ScanFolder.h"

namespace vz {
namespace {

using test::LocalInstant;
using test::TempTree;
using Names = std::set<std::string>;

// Keeps what the walk tells it and lets a test act at that moment. The hooks are called from
// inside the walk, so what they change is in force when the walk goes on.
class RecordingObserver : public ScanObserver {
public:
    void ShowFolder(const std::string& path) override { folders.push_back(path); }
    void ShowFile(const std::string& name) override {
        // Stored before the hooks run, so the count they get starts at 1 and files.back() is the
        // file being shown.
        files.push_back(name);
        // An unset hook must be passed over: calling an empty std::function throws.
        if (onShowFile) onShowFile(files.size());
        if (onShowName) onShowName(name);
    }
    // A set, so tests can compare the reports without depending on the order of listing.
    void Skipped(const std::string& path, int error) override { skipped.emplace(path, error); }
    void ProcessPendingEvents() override {
        if (onProcessEvents) onProcessEvents();
    }
    bool ScanRunning() override { return running; }

    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::function<void(std::size_t shown)> onShowFile;
    std::function<void(const std::string& name)> onShowName;
    std::function<void()> onProcessEvents;
    std::set<std::pair<std::string, int>> skipped;
    // Setting this to false is how a test presses Cancel.
    bool running = true;
};

class WalkTest : public testing::Test {
protected:
    // One walker takes all the folders in the order given, and its records are added to those
    // already in the lists.
    void Scan(const std::vector<std::string>& folders) {
        FolderWalker walker(settings, lists, observer, pool);
        for (const std::string& folder : folders) walker.ScanFolder(folder);
    }
    void Scan() { Scan({tree.Root()}); }

    // For one case of a table: forgets the earlier cases' scans, then scans.
    Names Rescan(const std::vector<std::string>& folders) {
        lists.Clear();
        // Cleared so that front() is the first folder of the coming scan. The files and skipped
        // entries of earlier scans are kept.
        observer.folders.clear();
        Scan(folders);
        return Recorded();
    }
    Names Rescan() { return Rescan({tree.Root()}); }

    // Recorded paths relative to the tree's root.
    Names Recorded() const {
        Names names;
        for (std::size_t k = 0; k < lists.Count(); ++k) {
            names.insert(lists.FilePath(k).substr(tree.Root().size() + 1));
        }
        return names;
    }

    TempTree tree;
    ScanSettings settings;
    CandidateLists lists;
    RecordingObserver observer;
    FileJobPool onThisThread{0, 0};  // every file read by the walk's own thread
    // A test may point this at a pool of its own, but must set it again before scanning once that
    // pool is gone.
    FileJobPool* pool = &onThisThread;
};

// Shows that a checksum of 0 is recorded like any other value.
const std::string CrcZeroContent("\x9d\x0a\xd9\x6d", 4);  // these four bytes have CRC-32 0
// The bytes FF and FE never occur in UTF-8, so this name survives only if it is handled as raw
// bytes. The dash also ends the hex escape, which would otherwise take in following hex digits.
const std::string NotUtf8Name = "\xff\xfe-raw";

TEST_F(WalkTest, RecordsRegularFilesOnlyWithTheirTrueFacts) {
    tree.File("plain.txt", "same");
    tree.File("dup\xc3\xa9.txt", "same");
    tree.File(NotUtf8Name, "same");
    tree.File(".hidden", "same");
    tree.Folder(".git");
    tree.File(".git/object", "same");
    tree.Folder("sub");
    tree.File("sub/inner.txt", "inner");
    // Leads back to the root, so a walk that followed links would go round in circles.
    tree.Symlink("..", "sub/up");
    tree.Symlink("../plain.txt", "sub/link.txt");
    // Opening a pipe for reading normally blocks until a writer comes, so the walk must tell its
    // kind before it opens it.
    tree.Fifo("fifo");
    tree.File("empty", "");
    tree.File("crc0", CrcZeroContent);
    tree.File("old.txt", "from 1970");
    tree.SetModified("old.txt", 0);

    Scan();

    // Left out are both links, the pipe, the empty file and the content of the hidden folder. The
    // hidden file at the top is recorded.
    EXPECT_EQ(Recorded(), (Names{"plain.txt", "dup\xc3\xa9.txt", NotUtf8Name, ".hidden",
                                 "sub/inner.txt", "crc0", "old.txt"}));
    for (std::size_t k = 0; k < lists.Count(); ++k) {
        const std::string path = lists.FilePath(k);
        SCOPED_TRACE(path);
        struct stat st;
        // lstat describes the entry itself and would not follow a link to another file's facts.
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        const std::string content = test::ReadText(path);
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                               static_cast<uInt>(content.size()));
        EXPECT_EQ(lists.FileCrc(k), crc);
        EXPECT_EQ(lists.FileSize(k), static_cast<std::int64_t>(content.size()));
        EXPECT_EQ(lists.FileDate(k), PackedFromUnixTime(st.st_mtim.tv_sec));
        // The stamp must agree with the system to the nanosecond, not just to the coarser packed
        // date checked above.
        const FileStamp stamp = lists.Stamp(k);
        EXPECT_EQ(stamp.device, st.st_dev);
        EXPECT_EQ(stamp.inode, st.st_ino);
        EXPECT_EQ(stamp.mtimeSec, st.st_mtim.tv_sec);
        EXPECT_EQ(stamp.mtimeNsec, st.st_mtim.tv_nsec);
        EXPECT_EQ(stamp.ctimeNsec, st.st_ctim.tv_nsec);
        if (path == tree.Path("old.txt")) {
            EXPECT_EQ(lists.FileDate(k), PackCivil({}))
                << "a date before 1980 is clamped to the first packed date";
        }
    }
}

TEST_F(WalkTest, FolderPathsWithOrWithoutSlashAndSubDirs) {
    tree.File("top", "1");
    tree.Folder("sub");
    tree.File("sub/below", "2");
    struct Case {
        std::string suffix;
        bool subDir;
        Names expected;
    };
    const Case cases[] = {
        {"", true, {"top", "sub/below"}},
        {"/", true, {"top", "sub/below"}},
        {"", false, {"top"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("suffix '" + c.suffix + "' SubDir " + std::to_string(c.subDir));
        settings.SubDir = c.subDir;
        EXPECT_EQ(Rescan({tree.Root() + c.suffix}), c.expected);
        // With or without a slash in the request, the observer is shown the root with exactly one
        // at its end.
        EXPECT_EQ(observer.folders.front(), tree.Root() + "/");
        for (std::size_t k = 0; k < lists.Count(); ++k) {
            EXPECT_EQ(lists.FilePath(k).find("//"), std::string::npos) << lists.FilePath(k);
        }
    }
}

TEST_F(WalkTest, ReachedTwiceIsRecordedOnceUnderTheFirstPath) {
    tree.File("original", "linked");
    tree.Folder("sub");
    tree.HardLink("original", "sub/hardlink");
    tree.File("sub/other", "other");

    // "sub" comes first, so the linked content is recorded as "sub/hardlink", and "original", the
    // same inode, is dropped when the root is walked. The root and "sub/" both lead to "sub" again
    // and add nothing.
    Scan({tree.Path("sub"), tree.Root(), tree.Path("sub/")});

    EXPECT_EQ(Recorded(), (Names{"sub/hardlink", "sub/other"}));
}

TEST_F(WalkTest, FolderMountedInsideItselfIsNotWalkedAgain) {
    tree.File("a", "a");
    tree.Folder("sub");
    tree.Folder("sub/loop");
    // An exit code apart from 0 and 1, the child's pass and fail, so that a machine which refuses
    // the mounts skips the test.
    constexpr int Skipped = 77;
    // The mounts are made in a child, because a new namespace would otherwise stay with the test
    // process for all later tests.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A private mount namespace keeps the bind mount away from the rest of the machine.
        const std::string loop = tree.Path("sub/loop");
        // The order matters: first a namespace of its own, then every mount in it made private so
        // nothing spreads back, and only then the bind mount. These calls need privileges a normal
        // user may lack.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(tree.Root().c_str(), loop.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            _exit(Skipped);
        }
        Scan();
        // Two folders, the root and "sub", and the one file "a": "loop" is the root's own inode
        // again. _exit ends the child here, so it neither goes on with the test program nor cleans
        // up the parent's tree.
        _exit(observer.folders.size() == 2 && lists.Count() == 1 ? 0 : 1);
    }
    int status = 0;
    // Failed expectations in the child would not reach this process, so its exit code carries the
    // verdict.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == Skipped) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the walk went round the mount";
}

// The walk names nothing longer than one entry to the system, so depth and path length stop
// nothing until MaxFolderDepth; what it cannot open or read it reports, and goes on.
TEST_F(WalkTest, DeepTreesAreWalkedAndWhatCannotBeReadIsReported) {
    const int levels = static_cast<int>(MaxFolderDepth);  // below "deep", itself one level down
    // The walk keeps a handle open for each level it is in; 64 more are left for everything else.
    if (!test::RoomForOpenFiles(static_cast<rlim_t>(levels) + 64))
        GTEST_SKIP() << "cannot hold a handle per level";
    tree.File("gone", "same");
    tree.File("kept", "same");
    tree.Folder("deep");
    const std::string deepest = tree.Chain("deep", "d", levels);
    // One level above the deepest folder, the last that is still walked. If the limit were 3,
    // "deep/d/d" would be entered and "deep/d/d/d" reported.
    tree.ChainFile("deep", "d", levels - 1, "bottom", "same");
    const std::string longName(200, 'n');
    tree.Folder("long");
    // Each name is within the usual limit of 255 bytes, but 30 of them with their slashes make
    // 6030 characters, more than one path may have in a system call.
    const std::string longest = tree.Chain("long", longName, 30);
    tree.ChainFile("long", longName, 30, "f", "same");
    ASSERT_GT(longest.size(), std::size_t{PATH_MAX});
    // Deletes the file after it was listed and shown but before it is read, so opening it fails
    // with ENOENT.
    observer.onShowName = [this](const std::string& name) {
        if (name == "gone") {
            EXPECT_EQ(unlink(tree.Path(name).c_str()), 0);
        }
    };

    Scan();

    std::string bottom = "deep";
    for (int k = 1; k < levels; ++k) bottom += "/d";
    EXPECT_EQ(Recorded(),
              (Names{"kept", bottom + "/bottom", longest.substr(tree.Root().size() + 1) + "/f"}));
    // A folder is reported with a slash at its end, a file without. The long path is not among
    // them, since it was walked normally.
    EXPECT_EQ(observer.skipped, (std::set<std::pair<std::string, int>>{
                                    {tree.Path("gone"), ENOENT},
                                    {deepest + "/", FolderTooDeep},
                                }));
}

// Files read ahead on other threads are taken in listing order: the records, the calls the
// observer sees, the filters of the moment and Cancel all come out as on one thread.
TEST_F(WalkTest, ReadingAheadOnThreadsChangesNothing) {
    for (const char* folder : {"a", "b", "b/c", "d"}) {
        tree.Folder(folder);
        for (int k = 0; k < 40; ++k) {
            const std::string name = std::string(folder) + "/f" + std::to_string(k);
            // Sizes run from 1 to 1444 bytes, and the digits at the end make the contents differ
            // further.
            tree.File(name, std::string(static_cast<std::size_t>(k * 37 % 3000), 'x') +
                                std::to_string(k % 13));
        }
    }
    // One inode under two folders: whichever is reached first must be the one recorded, also when
    // other threads read ahead.
    tree.HardLink("a/f1", "d/link");
    tree.File("b/large", std::string(std::size_t{ReadInPiecesMinSize} + 5, 'L'));
    tree.File("d/large", std::string(std::size_t{ReadInPiecesMinSize} + 5, 'L'));
    // Counts of files shown. They start at 1, so 0 means the event never comes.
    struct Case {
        std::size_t changeFiltersAt, cancelAt;
    };
    const Case cases[] = {{0, 0}, {70, 0}, {0, 101}, {20, 130}};
    for (const Case& c : cases) {
        SCOPED_TRACE("filters at " + std::to_string(c.changeFiltersAt) + ", cancel at " +
                     std::to_string(c.cancelAt));
        FileJobPool threads(3);
        // Grown, and reading folders ahead as on a cold disk.
        FileJobPool cold(1, 6, true);
        std::vector<std::string> paths[3], crcs[3], files[3];
        for (int run = 0; run < 3; ++run) {
            FileJobPool* const with[] = {&onThisThread, &threads, &cold};
            // Both are replaced, because the hook of the run before changed the filters and may
            // have set running to false.
            settings = ScanSettings{};
            observer = RecordingObserver{};
            observer.onShowFile = [this, c](std::size_t shown) {
                if (shown == c.changeFiltersAt) {
                    settings.FileSize = true;
                    // The small files round to 1 KB at most, so from this moment on each of them
                    // is filtered out.
                    settings.SizeMin = 2;
                }
                // Files already read ahead by other threads must not show up after this, or the
                // lists compared below would differ.
                if (shown == c.cancelAt) observer.running = false;
            };
            pool = with[run];
            lists.Clear();
            Scan();
            for (std::size_t k = 0; k < lists.Count(); ++k) {
                paths[run].push_back(lists.FilePath(k));
                crcs[run].push_back(std::to_string(lists.FileCrc(k)));
            }
            files[run] = observer.files;
        }
        // Run 0, on the walk's own thread, is the standard for both pools with threads.
        for (int run = 1; run < 3; ++run) {
            EXPECT_EQ(paths[run], paths[0]) << "run " << run;
            EXPECT_EQ(crcs[run], crcs[0]) << "run " << run;
            EXPECT_EQ(files[run], files[0]) << "run " << run;
        }
        // Still cold after the scan, so the third run did go the way of a cold disk.
        EXPECT_TRUE(cold.Cold());
    }
}

TEST_F(WalkTest, CancelEndsEveryLevelAtItsNextEntry) {
    tree.Folder("sub");
    for (const char* name : {"a", "b", "sub/c", "sub/d"}) tree.File(name, name);
    // Stops at the first file, whether the listing begins at the top or in "sub". If it is in
    // "sub", the level above must end as well.
    observer.onShowFile = [this](std::size_t) { observer.running = false; };

    Scan();

    EXPECT_EQ(observer.files.size(), 1u);
    EXPECT_EQ(lists.Count(), 1u) << "the file being read when Cancel came is still recorded";
}

// Cancel does not wait for the end of a large file: it is asked between pieces, and the
// file cut short is left out.
TEST_F(WalkTest, CancelDuringALargeFileEndsTheScanWithoutIt) {
    constexpr std::size_t Pieces = 8;
    // Keeps the file large enough to be read in pieces; a file read in one go would leave no gap
    // in which to ask for Cancel.
    static_assert(Pieces * PieceSize >= ReadInPiecesMinSize);
    for (const char* name : {"a", "b", "c", "d"}) tree.File(name, name);
    tree.File("large", std::string(Pieces * std::size_t{PieceSize}, 'L'));
    FileJobPool threads(2);
    for (FileJobPool* with : {&onThisThread, &threads}) {
        SCOPED_TRACE(with == &threads ? "reading ahead on threads" : "on one thread");
        // Also drops the hook of the round before, which refers to that round's counter.
        observer = RecordingObserver{};
        std::size_t callsDuringLarge = 0;  // the first comes right after the file is shown
        observer.onProcessEvents = [&] {
            if (observer.files.empty() || observer.files.back() != "large") return;
            // The second call falls between two pieces, when part of the file has been read.
            if (++callsDuringLarge == 2) observer.running = false;
        };
        pool = with;
        lists.Clear();
        Scan();

        EXPECT_EQ(observer.files.back(), "large") << "the scan went on after Cancel";
        EXPECT_EQ(Recorded().count("large"), 0u);
        // Everything shown before the large file is recorded; how many that is depends on the
        // listing.
        EXPECT_EQ(Recorded().size(), observer.files.size() - 1);
        EXPECT_LT(callsDuringLarge, Pieces / 2) << "Cancel waited for the file to be read";
    }
}

TEST_F(WalkTest, AFileWrittenToWhileReadIsLeftOutAndSaidSo) {
    constexpr std::size_t Pieces = 8;
    tree.File("large", std::string(Pieces * std::size_t{PieceSize}, 'L'));
    std::size_t callsDuringLarge = 0;
    observer.onProcessEvents = [&] {
        // The count starts once the file is shown, and the second call comes in the middle of
        // reading.
        if (observer.files.empty() || ++callsDuringLarge != 2) return;
        // The temporary stream closes at the end of this statement, so the added bytes are in the
        // file before reading goes on.
        std::ofstream(tree.Path("large"), std::ios::app) << "more";
    };

    Scan();

    EXPECT_TRUE(Recorded().empty());
    // The report gives the walk's own code instead of a system error, since no call failed.
    EXPECT_EQ(observer.skipped,
              (std::set<std::pair<std::string, int>>{{tree.Path("large"), FileChangedWhileRead}}));
}

TEST_F(WalkTest, SettingsChangedDuringTheWalkApplyToLaterFiles) {
    for (const char* name : {"a", "b", "c", "d"}) tree.File(name, name);
    observer.onShowFile = [this](std::size_t shown) {
        // The size filter is looked at after a file is shown, so the second file is already
        // dropped by the change made while showing it.
        if (shown != 2) return;
        settings.FileSize = true;
        settings.SizeMin = 1000;
    };

    Scan();

    // Files the size filter drops are still shown, so all four appear here although one is
    // recorded.
    ASSERT_EQ(observer.files.size(), 4u);
    EXPECT_EQ(Recorded(), Names{observer.files.front()});
}

TEST_F(WalkTest, SizeFilterRoundsKilobytesHalfToEven) {
    // In units of 1000 bytes, 499 and 500 round to 0, 501 and 1499 to 1, and 1500 and 2500 both to
    // 2, as a half goes to the even side.
    for (int size : {499, 500, 501, 1499, 1500, 2500}) {
        tree.File(std::to_string(size), std::string(size, 'x'));
    }
    struct Case {
        int sizeMin, sizeMax;
        Names expected;
    };
    // A bound of 0 or less counts as none, so -5 and -5 let every file through. With 2 and 2, the
    // files of 1500 and 2500 bytes stay.
    const Case cases[] = {
        {0, 0, {"499", "500", "501", "1499", "1500", "2500"}},
        {1, 0, {"501", "1499", "1500", "2500"}},
        {0, 1, {"499", "500", "501", "1499"}},
        {2, 2, {"1500", "2500"}},
        {-5, -5, {"499", "500", "501", "1499", "1500", "2500"}},
    };
    settings.FileSize = true;
    for (const Case& c : cases) {
        SCOPED_TRACE("SizeMin " + std::to_string(c.sizeMin) + " SizeMax " +
                     std::to_string(c.sizeMax));
        settings.SizeMin = c.sizeMin;
        settings.SizeMax = c.sizeMax;
        EXPECT_EQ(Rescan(), c.expected);
    }
}

TEST_F(WalkTest, DateFilterBoundsAreInclusive) {
    for (int hour : {10, 12, 14}) {
        const std::string name = std::to_string(hour);
        tree.File(name, name);
        // Set in local time, as the filter's bounds are civil times without a zone.
        tree.SetModified(name, LocalInstant(2020, 3, 1, hour, 0, 0));
    }
    const auto at = [](int hour, int second) {
        return DateTimeFromCivil(CivilTime{2020, 3, 1, hour, 0, second});
    };
    struct Case {
        DateTimeValue from, to;
        Names expected;
    };
    // A file dated exactly on a bound is kept; moving the lower bound 2 seconds past 10:00 drops
    // the first file. A 0 leaves that side open.
    const Case cases[] = {
        {at(10, 0), at(12, 0), {"10", "12"}}, {at(10, 2), at(14, 0), {"12", "14"}},
        {at(12, 0), 0, {"12", "14"}},         {0, at(11, 58), {"10"}},
        {0, 0, {"10", "12", "14"}},
    };
    settings.FileDate = true;
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " to " + std::to_string(c.to));
        settings.DateFrom = c.from;
        settings.DateTo = c.to;
        EXPECT_EQ(Rescan(), c.expected);
    }
}

}  // namespace
}  // namespace vz
