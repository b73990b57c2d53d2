/*
 * Runs whole scans over small folder trees and checks which files are reported as equal, how often
 * each is opened, and what remains when a scan is cancelled or a file changes under it. The
 * fixture's Scan gives the pipeline a collecting observer and a counting opener, then turns the
 * result into rows for the test to compare. It clears the lists and the result, while skipped
 * files, open counts, the running flag and the hooks carry over to the next scan of the same test.
 * Two tests at the end do without the fixture and check the listing order and the path comparison
 * directly.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "compare/FileJobs.h"
#include "grouping/OrderedGroups.h"
#include "search/NoProgress.h"
#include "search/ScanPipeline.h"
#include "support/ResultRows.h"
#include "support/TempTree.h"

namespace vz {
namespace {

using test::TempTree;

const RegionalFormat IsoFormat{"%Y-%m-%d", "%H:%M:%S", "."};

// Keeps what a scan reports and can stop it: ScanRunning hands back the flag, so a test cancels by
// setting running to false.
class Collector : public NoProgress {
public:
    void Skipped(const std::string& path, int error) override { skipped[path] = error; }
    bool ScanRunning() override { return running; }
    // The count is raised before it is compared, so cancelAtFile = 2 stops the scan at the second
    // file shown.
    void ShowFile(const std::string&) override {
        if (++filesShown == cancelAtFile) running = false;
    }

    // "path" for the first row of a group, "+path" for a checked one; groups apart by "|".
    std::string Marks() const {
        // A new group starts where the key differs from that of the row before, so the rows of a
        // group have to be adjacent. Rows a and checked b of one group, then c and checked d of
        // the next, give "a +b|c +d".
        std::string text;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            if (k > 0 && rows[k].Group != rows[k - 1].Group)
                text += "|";
            else if (k > 0)
                text += " ";
            text += (rows[k].Checked ? "+" : "") + rows[k].PathBytes;
        }
        return text;
    }

    std::set<std::string> Groups() const {
        std::set<std::string> groups;
        // The added bar closes the last group, so the loop needs no special case for it: "a +b|c|"
        // gives "a +b" and "c". Being a set, the result doesn't depend on the order in which the
        // groups were found. Without rows it holds one empty string, not nothing.
        std::string marks = Marks() + "|";
        for (std::size_t at = 0, bar; (bar = marks.find('|', at)) != std::string::npos;
             at = bar + 1)
            groups.insert(marks.substr(at, bar - at));
        return groups;
    }

    ScanResult result;
    std::vector<ResultRow> rows;  // the result's, after each scan
    std::map<std::string, int> skipped;
    std::atomic<bool> running{true};  // Cancel may come from a reading thread
    // The count only goes up from 0, so it never meets -1 and a scan runs to its end unless the
    // test sets another number.
    int filesShown = 0, cancelAtFile = -1;
};

// Counts the opens of the reading stages; `before` may act first (change the file, Cancel),
// `after` once the file is open.
class CountingOpener : public FileOpener {
public:
    // An open is counted before it is tried, so failed ones count too. The lock covers just the
    // map: a hook that sleeps or writes files doesn't hold up the opens of other threads.
    int Open(std::string_view folder, std::string_view name, ReadOnlyFile& file) override {
        const std::string path = std::string(folder) + std::string(name);
        {
            std::lock_guard<std::mutex> lock(mutex_);  // files are opened on several threads
            ++opens[path];
        }
        if (before) before(path);
        const int error = FileOpener::Open(folder, name, file);
        // Runs even when the open failed; the error returned is still the one the open gave.
        if (after) after(path);
        return error;
    }
    std::map<std::string, int> opens;
    std::function<void(const std::string&)> before, after;

private:
    std::mutex mutex_;
};

std::string Bytes(std::size_t size, char fill) {
    return std::string(size, fill);
}

class SizeFirst : public testing::Test {
protected:
    // Each scan starts with empty lists and an empty result, so a test may scan twice and compare.
    // A test that needs fresh skipped files or hooks has to reset those itself.
    ScanOutcome Scan(const std::vector<std::string>& folders) {
        lists.Clear();
        observer.result.Clear();
        const ScanOutcome outcome =
            ScanPipeline(settings, observer, observer, opener).Run(folders, lists, observer.result);
        observer.rows = RowsOf(observer.result);
        return outcome;
    }
    std::string P(const std::string& relative) const { return tree.Path(relative); }

    TempTree tree;
    ScanSettings settings;
    CandidateLists lists;
    Collector observer;
    CountingOpener opener;
};

TEST_F(SizeFirst, ReadsOnlyWhatItTakesToTellFilesApart) {
    const std::string big = Bytes(300 * 1024, 'a');
    tree.File("unique", Bytes(5000, 'u'));
    tree.File("copy1", big);
    tree.File("copy2", big);
    // This file and the next two keep the 307200 bytes of the copies, so their size can't tell
    // them apart and something has to be read. The difference sits in the first byte, the last
    // byte and at offset 150000.
    tree.File("headDiffers", "X" + big.substr(1));
    tree.File("tailDiffers", big.substr(1) + "X");
    tree.File("middleDiffers", big.substr(0, 150000) + "X" + big.substr(150001));
    tree.File("small1", "tiny");
    tree.File("small2", "tiny");

    EXPECT_EQ(Scan({tree.Root()}), ScanOutcome::Complete);

    EXPECT_EQ(observer.Groups(), (std::set<std::string>{P("copy1") + " +" + P("copy2"),
                                                        P("small1") + " +" + P("small2")}));
    const std::map<std::string, int> expected{
        {P("copy1"), 2},       {P("copy2"), 2},       {P("middleDiffers"), 3},
        {P("headDiffers"), 1}, {P("tailDiffers"), 1},  // told apart by their ends
        {P("small1"), 1},      {P("small2"), 1},       // read whole at once
    };
    // The copies: their ends, then whole, side by side, which proves them equal; the file
    // found to differ on the way is read again for checksums of its own. "unique" shares its
    // size with no file: never opened.
    EXPECT_EQ(opener.opens, expected);
}

TEST_F(SizeFirst, KeptCopyFollowsTheFolderListThenThePath) {
    for (const char* folder : {"photos", "photos/b", "backup", "backup/a"}) tree.Folder(folder);
    tree.File("photos/b/x", "same content");
    tree.File("photos/a", "same content");
    tree.File("backup/a/x", "same content");
    tree.File("backup/x", "same content");
    tree.File("photos/unrelated", "other");
    // The folder listed first wins over the alphabet: photos comes before backup. Within a folder
    // the whole path decides, so photos/a precedes photos/b/x and backup/a/x precedes backup/x.
    // The first row carries no mark, as it is the copy that stays.
    const std::string expected =
        P("photos/a") + " +" + P("photos/b/x") + " +" + P("backup/a/x") + " +" + P("backup/x");

    Scan({P("photos"), P("backup")});
    EXPECT_EQ(observer.Marks(), expected);

    // Nothing outside the group changes which copy stays.
    tree.File("photos/unrelated", "changed, and a new size");
    // 13 bytes against the 12 of the equal files, so this one can't join their group; the
    // rewritten file has 23.
    tree.File("photos/another", "one more file");
    observer.rows.clear();
    Scan({P("photos"), P("backup")});
    EXPECT_EQ(observer.Marks(), expected);
}

TEST_F(SizeFirst, FindsTheSameGroupsAsReadingEveryFile) {
    tree.Folder("d");
    // "alpha" occurs three times and "beta" twice. "delta" has the size of "alpha" but other
    // bytes, and "gamma!" has a size of its own, so both must stay out of the groups.
    const char* contents[] = {"alpha", "beta", "alpha", "gamma!", "beta", "delta", "alpha"};
    for (int k = 0; k < 7; ++k) tree.File("d/f" + std::to_string(k), contents[k]);
    tree.File("big1", Bytes(70000, 'q'));
    tree.File("big2", Bytes(70000, 'q'));
    // Reduces the rows to sets of paths, because only the grouping is compared here: group keys,
    // row order and check marks play no part.
    const auto groups = [this] {
        std::set<std::set<std::string>> sets;
        std::map<int, std::set<std::string>> byKey;
        for (const ResultRow& row : observer.rows) byKey[row.Group].insert(row.PathBytes);
        for (const auto& entry : byKey) sets.insert(entry.second);
        observer.rows.clear();
        return sets;
    };

    Scan({tree.Root()});
    const auto sizeFirst = groups();
    settings.ReadAll = true;
    Scan({tree.Root()});

    EXPECT_EQ(sizeFirst, groups());
    // The alpha, beta and big groups. Without this check two empty results would pass as equal.
    EXPECT_EQ(sizeFirst.size(), 3u);
}

// Over more than one block of records, across two listed folders, one of them protected:
// the rows made while the records are given back are the rows shown as they come.
TEST_F(SizeFirst, GivingBackTheRecordsMakesTheSameRows) {
    for (const char* folder : {"a", "b", "b/kept"}) tree.Folder(folder);
    // Files 2m and 2m+1 get the same content, and every third file goes to b/. For example k = 14
    // and 15 both hold "content 7..", the first as a/f14 and the second as b/f15, so that group
    // spans both listed folders.
    for (int k = 0; k < 4400; ++k)
        tree.File(
            std::string(k % 3 == 0 ? "b/" : "a/") + "f" + std::to_string(k),
            "content " + std::to_string(k / 2) + Bytes(static_cast<std::size_t>(k / 2 % 5), '.'));
    // The same bytes as a/f14 and b/f15, which makes a group of four with two protected copies.
    tree.File("b/kept/copy", "content 7..");
    tree.File("b/kept/copy2", "content 7..");
    tree.File("a/big1", Bytes(70000, 'q'));
    tree.File("b/big2", Bytes(70000, 'q'));
    const auto rowsOf = [this](bool giveBack) {
        lists.Clear();
        ScanResult result;
        result.Protect(std::vector<std::string>{P("b/kept")});
        ScanPipeline pipeline(settings, observer, observer, opener);
        if (giveBack) pipeline.GiveBackRecords();
        EXPECT_EQ(pipeline.Run({P("b"), P("a")}, lists, result), ScanOutcome::Complete);
        // The lists must be empty after a scan that gives its records back, and still filled after
        // one that doesn't. This shows that the two runs really took different ways.
        EXPECT_EQ(lists.Count() == 0, giveBack);
        std::vector<std::string> rows;
        // Each row is flattened to one string with its check mark, checksum text, group, image,
        // date and inode, so a difference in any of these or in the row order fails the
        // comparison.
        for (const ResultRow& row : RowsOf(result))
            rows.push_back(row.PathBytes + (row.Checked ? " +" : " ") + row.CrcText + " " +
                           std::to_string(row.Group) + " " + std::to_string(row.ImageIndex) + " " +
                           row.DateText + " " + std::to_string(row.Stamp.inode));
        return rows;
    };

    const std::vector<std::string> shown = rowsOf(false);
    // Guards against comparing two short or empty lists: 4400 files in equal pairs should give far
    // more rows than this.
    EXPECT_GT(shown.size(), 1000u);
    EXPECT_EQ(rowsOf(true), shown);
}

TEST_F(SizeFirst, CancelWhileListingComparesNothing) {
    for (const char* name : {"a", "b", "c", "d"}) tree.File(name, "same");
    // Two of four equal files have been shown when the scan stops. They would make a group, yet no
    // file may be opened and no row may appear.
    observer.cancelAtFile = 2;

    EXPECT_EQ(Scan({tree.Root()}), ScanOutcome::NothingCompared);
    EXPECT_TRUE(observer.rows.empty());
    EXPECT_TRUE(opener.opens.empty());
}

TEST_F(SizeFirst, CancelWhileReadingListsOnlyGroupsReadWhole) {
    for (int group = 0; group < 40; ++group) {
        // Each group has a size of its own, 100 to 139 bytes, so files of different groups never
        // compete for the same size.
        for (int copy = 0; copy < 3; ++copy)
            tree.File("g" + std::to_string(group) + "-" + std::to_string(copy),
                      Bytes(static_cast<std::size_t>(100 + group), 'x'));
    }
    // Atomic because the hook runs on several reading threads at once, outside the opener's lock.
    std::atomic<int> opens{0};
    opener.before = [&](const std::string&) {
        // The first 49 opens pass untouched. From the 50th on each one cancels and then waits, so
        // that threads don't race through the rest of the 120 files before the flag is noticed.
        if (++opens < 50) return;
        observer.running = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // till Cancel is seen
    };

    EXPECT_EQ(Scan({tree.Root()}), ScanOutcome::Partial);

    std::map<int, int> rowsOfGroup;
    for (const ResultRow& row : observer.rows) ++rowsOfGroup[row.Group];
    // Some groups must be missing, or the cancel came too late to test anything. Those that are
    // listed need all three copies, since a group with an unread file would show too few.
    EXPECT_LT(rowsOfGroup.size(), 40u);
    for (const auto& [key, rows] : rowsOfGroup) EXPECT_EQ(rows, 3) << key;
}

TEST_F(SizeFirst, FileChangedSinceListedIsSaidAndLeftOut) {
    tree.File("a", "same size 1");
    tree.File("b", "same size 1");
    tree.File("c", "same size 1");
    // The new text is as long as the old one, so the size gives nothing away. Setting a
    // modification time far in the past makes it differ from the listed one, however coarse the
    // file system's clock is.
    opener.before = [this](const std::string& path) {
        if (path == P("b")) {
            tree.File("b", "same size 2");
            tree.SetModified("b", 1000000000);
        }
    };

    Scan({tree.Root()});

    EXPECT_EQ(observer.Marks(), P("a") + " +" + P("c"));
    EXPECT_EQ(observer.skipped, (std::map<std::string, int>{{P("b"), FileChangedWhileRead}}));
}

// One of three equal files grows as the last stage opens it, or while that stage reads it:
// that file is named, whichever of the group it is, and the other two stay a group.
TEST_F(SizeFirst, AFileThatGrowsWhileReadIsTheOneNamed) {
    // Longer than KeyedHashMaxSize, so the files don't fall within the sizes that limit covers.
    const std::string content = Bytes(std::size_t{KeyedHashMaxSize} + 4000, 'g');
    for (const bool readAll : {false, true}) {
        for (const char* grown : {"a", "b", "c"}) {
            for (const bool whileRead : {false, true}) {
                SCOPED_TRACE(std::string(readAll ? "every file, " : "size first, ") + grown +
                             (whileRead ? " grows while read" : " grows as opened"));
                // Written anew in each round, because the round before left one of the three
                // longer than the others.
                for (const char* name : {"a", "b", "c"}) tree.File(name, content);
                settings.ReadAll = readAll;
                // A file may be opened more than once in a scan; this flag makes it grow at one
                // open only.
                bool done = false;
                const auto grow = [&](const std::string& path) {
                    if (done || path != P(grown)) return;
                    done = true;
                    std::FILE* file = std::fopen(path.c_str(), "a");
                    ASSERT_NE(file, nullptr);
                    std::fputs("more", file);
                    std::fclose(file);
                };
                // Both hooks are dropped before one is set. A hook left from the round before
                // would act on the wrong file and refer to variables that no longer exist.
                opener.before = nullptr;
                opener.after = nullptr;
                (whileRead ? opener.after : opener.before) = grow;
                // Scan doesn't clear this map, so the file named in the round before would
                // otherwise still be in it.
                observer.skipped.clear();

                Scan({tree.Root()});

                std::set<std::string> others;
                for (const char* name : {"a", "b", "c"})
                    if (std::string(name) != grown) others.insert(P(name));
                std::set<std::string> grouped;
                for (const ResultRow& row : observer.rows) grouped.insert(row.PathBytes);
                EXPECT_EQ(grouped, others);
                EXPECT_EQ(observer.skipped,
                          (std::map<std::string, int>{{P(grown), FileChangedWhileRead}}));
            }
        }
    }
}

// The order of the records is the listing's, sub-folders walked where they are listed:
// the every-file way's rows depend on it.
TEST(ListingOrder, RecordsComeInTheOrderOfADepthFirstListing) {
    TempTree tree;
    // Enough names that no hash order of the listing puts every folder after every file.
    for (const char* folder : {"m", "m/n", "z", "e", "e/f", "r", ".hidden"}) tree.Folder(folder);
    for (const char* name : {"k", "a", "m/q", "m/n/b", "m/c", "z/y", "x", ".hidden/h", "m/n/d", "b",
                             "c", "e/1", "e/f/2", "e/3", "r/4", "s", "t", "m/5", "m/6"})
        tree.File(name, std::string("content of ") + name);
    std::vector<std::string> expected;
    // Builds the expected order straight from readdir. It is a std::function so that it can call
    // itself, and returns nothing because ASSERT_NE needs a void function.
    const std::function<void(const std::string&)> list = [&](const std::string& folder) {
        DIR* dir = opendir(folder.c_str());
        ASSERT_NE(dir, nullptr);
        // The whole folder is read and closed before any sub-folder is entered, so depth doesn't
        // add open directories.
        std::vector<std::pair<std::string, unsigned char>> entries;
        while (const dirent* d = readdir(dir)) entries.emplace_back(d->d_name, d->d_type);
        closedir(dir);
        for (const auto& [name, type] : entries) {
            if (type == DT_REG) expected.push_back(folder + "/" + name);
            // The test for a leading dot leaves out "." and "..", which would recurse without end,
            // and also .hidden, whose file h must not be recorded.
            if (type == DT_DIR && name[0] != '.') list(folder + "/" + name);
        }
    };
    list(tree.Root());

    // Both modes must give the same order; the mode is printed as a number if one of them fails.
    for (const WalkMode mode : {WalkMode::ReadEveryFile, WalkMode::ListOnly}) {
        ScanSettings settings;
        CandidateLists lists;
        NoProgress observer;
        FileJobPool pool(1);
        FolderWalker walker(settings, lists, observer, &pool, mode);
        walker.ScanFolder(tree.Root());
        std::vector<std::string> recorded;
        for (std::size_t i = 0; i < lists.Count(); ++i) {
            recorded.push_back(lists.FilePath(i));
        }
        EXPECT_EQ(recorded, expected) << static_cast<int>(mode);
    }
}

TEST(ComparePaths, OrdersAsTheJoinedBytes) {
    // Several pairs join to the same path from different splits, such as "/a/" + "b" and "/a" +
    // "/b", and must compare equal. "/a/b." sorts before "/a/b/c" because '.' is one below '/',
    // and the byte 0xff has to sort as the highest, not as a negative char.
    const std::vector<std::pair<std::string, std::string>> paths = {
        {"/a/", "b"},  {"/a/b/", "c"}, {"/a/", "bc"}, {"/a/", "b\xff"}, {"/ab/", "c"},
        {"/a/", "b."}, {"/a/b", "/"},  {"/", "a"},    {"/a/b/c/", ""},  {"/a", "/b"},
    };
    for (const auto& [fa, na] : paths) {
        for (const auto& [fb, nb] : paths) {
            // std::string::compare promises only a sign, so it is folded to -1, 0 or 1, the exact
            // values expected of ComparePaths.
            const int joined = (fa + na).compare(fb + nb);
            EXPECT_EQ(ComparePaths(fa, na, fb, nb), (joined > 0) - (joined < 0))
                << fa << na << " against " << fb << nb;
        }
    }
}

}  // namespace
}  // namespace vz
