/*
 * Runs whole scans over small temporary trees and checks what comes out: the grouped rows, the
 * records kept in the caller's lists, the outcome and the progress reported. One observer object
 * takes both callback roles, holds the result that Run fills, and cancels by making ScanRunning
 * answer false. Subclasses change when that happens or watch the byte counts, so a test reaches a
 * given moment of the scan without timers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "results/ResultTexts.h"
#include "search/NoProgress.h"
#include "search/ScanPipeline.h"
#include "support/TempTree.h"

namespace vz {
namespace {

using test::TempTree;

class Collector : public NoProgress {
public:
    void FolderMissing(const std::string& path) override { missing.push_back(path); }
    void ShowFile(const std::string&) override {
        // Counting comes before comparing, so the first file is number 1 and the default of -1
        // never matches.
        if (++filesShown == cancelAtFile) running = false;
    }
    bool ScanRunning() override { return running; }

    std::vector<std::string> Rows() const {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < result.files.size(); ++i) paths.push_back(result.Path(i));
        return paths;
    }

    ScanResult result;
    std::vector<std::string> missing;
    int filesShown = 0, cancelAtFile = -1;
    bool running = true;
};

TEST(ScanPipeline, MissingFolderIsReportedAndTheOthersAreGrouped) {
    TempTree one, two;
    one.File("a", "same");
    two.File("b", "same");
    // This content is 5 bytes against 4 for the other two, so c has no copy: it is recorded in the
    // lists but gets no row.
    two.File("c", "other");
    const std::string gone = one.Path("gone");
    ScanSettings settings;
    CandidateLists lists;
    Collector observer;

    ScanPipeline(settings, observer, observer)
        .Run({one.Root(), gone, two.Root()}, lists, observer.result);

    EXPECT_EQ(observer.missing, std::vector<std::string>{gone});
    EXPECT_EQ(lists.Count(), 3u);  // the caller keeps every record, grouped or not
    const std::vector<std::string> rows = observer.Rows();
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()),
              (std::set<std::string>{one.Path("a"), two.Path("b")}));
}

// A file dated before 1980 or after 2107 shows the nearest date the list can hold, in both
// ways of scanning: the date is made from the file's time where it is shown or written.
TEST(ScanPipeline, DatesOutsideThePackedRangeShowAsTheNearestBound) {
    TempTree tree;
    struct Dated {
        const char* name;
        std::int64_t time;
        const char* shown;
    };
    const Dated files[] = {{"early", -315619200, "1980-01-01"},  // 1960-01-01
                           {"late", 7258118400, "2107-12-31"}};  // 2200-01-01
    for (const Dated& file : files) {
        for (const char* copy : {"-1", "-2"}) {
            const std::string name = std::string(file.name) + copy;
            // Both copies hold the same word, early or late, so each pair forms a group and all
            // four files reach the result.
            tree.File(name, file.name);
            const timespec times[2] = {{file.time, 0}, {file.time, 0}};
            // The time is set after the file is written, since writing would move it to now.
            ASSERT_EQ(utimensat(AT_FDCWD, tree.Path(name).c_str(), times, 0), 0);
        }
    }
    const RegionalFormat iso{"%Y-%m-%d", "%H:%M:%S", "."};
    for (const bool readAll : {false, true}) {
        SCOPED_TRACE(readAll ? "every file read" : "size first");
        ScanSettings settings;
        settings.ReadAll = readAll;
        CandidateLists lists;
        Collector observer;
        ScanPipeline(settings, observer, observer).Run({tree.Root()}, lists, observer.result);
        ASSERT_EQ(observer.result.files.size(), 4u);
        for (const ResultFile& file : observer.result.files) {
            SCOPED_TRACE(file.name);
            const Dated& dated = file.name[0] == 'e' ? files[0] : files[1];
            // Only the packed date is held to the range; the stamp keeps the true time.
            EXPECT_EQ(file.stamp.mtimeSec, dated.time);
            EXPECT_EQ(file.date, PackedFromUnixTime(file.stamp.mtimeSec));
            EXPECT_EQ(FormatFileDate(file.date, iso).substr(0, 10), dated.shown);
        }
    }
}

TEST(ScanPipeline, CancelledWalkStillGroupsWhatItReadWhenReadingEveryFile) {
    TempTree tree;
    for (const char* name : {"a", "b", "c", "d"}) tree.File(name, "same");
    ScanSettings settings;
    settings.ReadAll = true;
    CandidateLists lists;
    Collector observer;
    observer.cancelAtFile = 2;  // the file being read then is still recorded

    EXPECT_EQ(ScanPipeline(settings, observer, observer).Run({tree.Root()}, lists, observer.result),
              ScanOutcome::Partial);

    EXPECT_EQ(lists.Count(), 2u);
    EXPECT_EQ(observer.Rows().size(), 2u);
}

// Cancel pressed once the last file was read, while the rows are still to come, leaves none
// of them out; pressed while files are still read, it does.
TEST(ScanPipeline, PartialOnlyWhenACancelLeftFilesUnread) {
    class CancelWhenRead : public Collector {
    public:
        void ShowComparing(const CompareProgress& progress) override {
            // Before there is anything to read both counts can be 0, and that must not pass for
            // all read. The flag is worked out anew at each call because the total can still grow,
            // while anyRead stays set once it is.
            allRead = progress.bytesTotal > 0 && progress.bytesDone == progress.bytesTotal;
            anyRead = anyRead || progress.bytesDone > 0;
        }
        // The cancel is made here, where a press of the button would arrive, from what
        // ShowComparing last noted.
        void ProcessPendingEvents() override {
            if (cancelOnceAllRead ? allRead : anyRead) running = false;
        }
        bool cancelOnceAllRead = true, allRead = false, anyRead = false;
    };
    TempTree tree;
    // Even k gives 3001 bytes ending in 0, odd k 3002 bytes ending in 1: two groups of 20 equal
    // files, hence 40 rows.
    for (int k = 0; k < 40; ++k)
        tree.File("f" + std::to_string(k), std::string(3000 + k % 2, 'x') + std::to_string(k % 2));
    ScanSettings settings;
    {
        CandidateLists lists;
        CancelWhenRead observer;
        EXPECT_EQ(
            ScanPipeline(settings, observer, observer).Run({tree.Root()}, lists, observer.result),
            ScanOutcome::Complete);
        // Without this check a scan that was never cancelled would pass as Complete too.
        EXPECT_FALSE(observer.running) << "the Cancel came";
        EXPECT_EQ(observer.Rows().size(), 40u);
    }
    {
        CandidateLists lists;
        CancelWhenRead observer;
        observer.cancelOnceAllRead = false;
        // Two equal files of 33,554,432 bytes have to be read to the end before they count as
        // copies, so a cancel after the first bytes finds reading still to do.
        tree.File("large1", std::string(32 << 20, 'L'));
        tree.File("large2", std::string(32 << 20, 'L'));
        EXPECT_EQ(
            ScanPipeline(settings, observer, observer).Run({tree.Root()}, lists, observer.result),
            ScanOutcome::Partial);
    }
}

// Two large files of one size that part in the middle: the one read again on its own adds to
// the bytes to read, so the bytes read never pass them.
TEST(ScanPipeline, BytesReadNeverPassTheBytesToRead) {
    class Progress : public Collector {
    public:
        void ShowComparing(const CompareProgress& progress) override {
            // Stays set once true: a later call with a larger total would otherwise hide an
            // earlier excess.
            over = over || progress.bytesDone > progress.bytesTotal;
            lastDone = progress.bytesDone;
        }
        bool over = false;
        std::uint64_t lastDone = 0;
    };
    TempTree tree;
    std::string bytes(8 << 20, 'P');
    tree.File("first", bytes);
    // Size and opening bytes agree; the files part at index 4,194,304 of 8,388,608.
    bytes[bytes.size() / 2] = 'Q';
    tree.File("second", bytes);
    ScanSettings settings;
    CandidateLists lists;
    Progress observer;
    EXPECT_EQ(ScanPipeline(settings, observer, observer).Run({tree.Root()}, lists, observer.result),
              ScanOutcome::Complete);
    // The bound is one file's size, 8,388,608 bytes. Without it the check below could pass with no
    // second reading having taken place.
    EXPECT_GT(observer.lastDone, bytes.size()) << "the second was read again";
    EXPECT_FALSE(observer.over);
}

}  // namespace
}  // namespace vz
