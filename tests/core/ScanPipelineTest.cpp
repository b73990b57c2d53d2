/*
 * Runs whole scans over small temporary trees and checks what ends up in the records, the result
 * rows and the outcome, above all when a cancel arrives midway. Collector stands in for the user:
 * its callbacks clear the running flag at a chosen moment, and the pipeline learns of it through
 * ScanRunning. The tests own the lists and the observer that Run fills, so both can be inspected
 * after the scan.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/TempTree.h"
#include "search/NoProgress.h"
#include "search/ScanPipeline.h"

namespace vz {
namespace {

using test::TempTree;

class Collector : public NoProgress {
public:
    void FolderMissing(const std::string& path) override { missing.push_back(path); }
    void ShowFile(const std::string&) override {
        // The count is raised before the comparison, so it starts at 1 and the default of -1 never
        // matches: the scan then runs to its end.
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
            // Without the check for a total above zero, a report of 0 of 0 bytes would count as
            // everything read.
            allRead = progress.bytesTotal > 0 && progress.bytesDone == progress.bytesTotal;
            anyRead = anyRead || progress.bytesDone > 0;
        }
        void ProcessPendingEvents() override {
            if (cancelOnceAllRead ? allRead : anyRead) running = false;
        }
        bool cancelOnceAllRead = true, allRead = false, anyRead = false;
    };
    TempTree tree;
    // Even k gives 3001 bytes and odd k 3002, so the files form two groups of 20 equal ones and
    // all 40 belong in the rows.
    for (int k = 0; k < 40; ++k)
        tree.File("f" + std::to_string(k), std::string(3000 + k % 2, 'x') + std::to_string(k % 2));
    ScanSettings settings;
    {
        CandidateLists lists;
        CancelWhenRead observer;
        EXPECT_EQ(
            ScanPipeline(settings, observer, observer).Run({tree.Root()}, lists, observer.result),
            ScanOutcome::Complete);
        // Complete would prove nothing if the cancel had never fired.
        EXPECT_FALSE(observer.running) << "the Cancel came";
        EXPECT_EQ(observer.Rows().size(), 40u);
    }
    {
        CandidateLists lists;
        CancelWhenRead observer;
        observer.cancelOnceAllRead = false;
        // Two equal files of 32 MiB each leave bytes to read when the first progress is reported,
        // so the cancel falls in the middle of the reading.
        tree.File("large1", std::string(32 << 20, 'L'));
        tree.File("large2", std::string(32 << 20, 'L'));
        EXPECT_EQ(
            ScanPipeline(settings, observer, observer).Run({tree.Root()}, lists, observer.result),
            ScanOutcome::Partial);
    }
}

}  // namespace
}  // namespace vz
