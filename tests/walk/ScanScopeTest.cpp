/*
 * Checks what a folder walk leaves out under name patterns, excluded folders and the hidden-folder
 * switch, and how the active filters are put into words. The fixture builds one tree, and its Walk
 * turns the recorded paths into a set relative to the root, so the order of listing does not
 * count. The shorter Walk repeats the same walk with different pools and modes and expects equal
 * sets. Tests steer it through the shared settings, which must be filled in before Walk is called.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "compare/FileJobs.h"
#include "search/FiltersText.h"
#include "support/TempTree.h"
#include "walk/CandidateLists.h"
#include "walk/NamePatterns.h"
#include "walk/ScanFolder.h"

namespace vz {
namespace {

using test::TempTree;
using Names = std::set<std::string>;

// A list is cut at semicolons, blanks around each part are trimmed and empty parts dropped, so " ;
// ;" matches nothing. Letter case counts, and a pattern must cover the whole name: "*.tmp" refuses
// "a.tmp.txt".
TEST(NamePatterns, MatchWholeNamesByGlobOrExactly) {
    struct Case {
        const char* patterns;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.tmp", "a.tmp", true},
        {"*.tmp", ".session.tmp", true},
        {"*.tmp", "a.tmp.txt", false},
        {"*.TMP", "a.tmp", false},
        {"Thumbs.db", "Thumbs.db", true},
        {"Thumbs.db", "thumbs.db", false},
        {"Thumbs.db", "xThumbs.db", false},
        {" *.o ;  node_modules ; ", "node_modules", true},
        {" *.o ;  node_modules ; ", "main.o", true},
        {"cache?", "cache1", true},
        {"cache?", "cache", false},
        {"[ab]*", "beta", true},
        {"[ab]*", "gamma", false},
        {"", "anything", false},
        {" ; ;", "anything", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NamePatterns(c.patterns).Matches(c.name), c.matches)
            << '"' << c.patterns << "\" against " << c.name;
    }
    EXPECT_EQ(NamePatterns::Split(" *.o ;  node_modules ; "),
              (std::vector<std::string>{"*.o", "node_modules"}));
}

// Never asks for a stop and ignores what it is shown, so a walk's result depends on the tree and
// the settings alone. It is left open for a test to override one call.
class QuietObserver : public ScanObserver {
public:
    void ShowFolder(const std::string&) override {}
    void ShowFile(const std::string&) override {}
    void ProcessPendingEvents() override {}
    bool ScanRunning() override { return true; }
};

// One tree with something of every kind the scope leaves out, walked in both of the walk's
// modes, with and without threads reading ahead.
class ScopedWalk : public testing::Test {
protected:
    // "build" exists both at the top and under "src", which tells an exclusion by path from one by
    // name. Parents come before the folders inside them.
    ScopedWalk() {
        for (const char* folder :
             {".cache", "node_modules", "build", "build/deep", "src", "src/.git", "src/build"})
            tree.Folder(folder);
        for (const char* file : {"top.txt", "Thumbs.db", "a.tmp", ".hidden", ".cache/c.txt",
                                 "node_modules/n.txt", "build/b.txt", "build/deep/d.txt",
                                 "src/s.txt", "src/s.tmp", "src/.git/g.txt", "src/build/sb.txt"})
            tree.File(file, "same");
    }

    // Lists and observer are new for each call, so one walk cannot affect the next; the settings
    // are the fixture's.
    Names Walk(const std::vector<std::string>& folders, WalkMode mode, FileJobPool* pool) {
        CandidateLists lists;
        QuietObserver observer;
        FolderWalker walker(settings, lists, observer, pool, mode);
        for (const std::string& folder : folders) walker.ScanFolder(folder);
        Names names;
        for (std::size_t k = 0; k < lists.Count(); ++k)
            names.insert(lists.FilePath(k).substr(tree.Root().size() + 1));
        return names;
    }

    // The same names in every way of walking.
    Names Walk(const std::vector<std::string>& folders) {
        // The pool without threads gives the result that the other walks are measured against.
        FileJobPool threads(2), onThisThread(0, 0);
        const Names once = Walk(folders, WalkMode::ReadEveryFile, &onThisThread);
        // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function
        // returning void.
        EXPECT_EQ(Walk(folders, WalkMode::ReadEveryFile, &threads), once);
        EXPECT_EQ(Walk(folders, WalkMode::ListOnly, nullptr), once);
        FileJobPool cold(1, 4, true, FileJobPool::Warming::EntriesOnly);
        EXPECT_EQ(Walk(folders, WalkMode::ListOnly, &cold), once);
        return once;
    }

    TempTree tree;
    ScanSettings settings;
};

TEST_F(ScopedWalk, HiddenFoldersExcludedFoldersAndNamesAreLeftOut) {
    // Ten of the twelve files: only what lies in ".cache" and "src/.git" is missing. The file
    // ".hidden" stays, since the rule for hidden names concerns folders, not files.
    const Names all{
        "top.txt",     "Thumbs.db",        "a.tmp",     ".hidden",   "node_modules/n.txt",
        "build/b.txt", "build/deep/d.txt", "src/s.txt", "src/s.tmp", "src/build/sb.txt"};
    struct Case {
        const char* what;
        bool hidden;
        std::vector<std::string> folders;
        const char* names;
        Names left;
    };
    const Case cases[] = {
        {"as before: hidden folders only", false, {}, "", all},
        {"hidden folders entered",
         true,
         {},
         "",
         [&] {
             // Entering hidden folders adds their two files, which makes all twelve.
             Names n = all;
             n.insert({".cache/c.txt", "src/.git/g.txt"});
             return n;
         }()},
        {"names of files and folders",
         false,
         {},
         "*.tmp;Thumbs.db; node_modules",
         {"top.txt", ".hidden", "build/b.txt", "build/deep/d.txt", "src/s.txt",
          "src/build/sb.txt"}},
        {"a folder by name, at every depth",
         false,
         {},
         "build",
         {"top.txt", "Thumbs.db", "a.tmp", ".hidden", "node_modules/n.txt", "src/s.txt",
          "src/s.tmp"}},
        {"a folder by path, with all it holds, and only that one",
         false,
         {tree.Path("build")},
         "",
         {"top.txt", "Thumbs.db", "a.tmp", ".hidden", "node_modules/n.txt", "src/s.txt",
          "src/s.tmp", "src/build/sb.txt"}},
        {"a hidden folder by pattern while hidden ones are entered",
         true,
         {tree.Path("src/"), tree.Path("gone")},
         ".git",
         [&] {
             // The path "src/" excludes the folder despite its trailing slash, and "gone", which
             // does not exist, changes nothing. Ten names less the three under "src", plus the one
             // in ".cache", leave eight.
             Names n = all;
             for (const char* s : {"src/s.txt", "src/s.tmp", "src/build/sb.txt"}) n.erase(s);
             n.insert(".cache/c.txt");
             return n;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets all three fields, so none inherits a value from the case before it.
        settings.HiddenFolders = c.hidden;
        settings.ExcludedFolders = c.folders;
        settings.ExcludedNames = c.names;
        EXPECT_EQ(Walk({tree.Root()}), c.left);
    }
}

TEST_F(ScopedWalk, AListedFolderInsideAnExcludedOneIsNotWalked) {
    // "build/deep" is asked for directly, yet lies under an excluded path and gives nothing.
    // "src/build" is another path and stays.
    settings.ExcludedFolders = {tree.Path("build")};
    EXPECT_EQ(Walk({tree.Path("build/deep"), tree.Path("src")}),
              (Names{"src/s.txt", "src/s.tmp", "src/build/sb.txt"}));
    // A folder whose name merely begins like an excluded one is walked.
    settings.ExcludedFolders = {tree.Path("src/bui")};
    EXPECT_EQ(Walk({tree.Path("src")}), (Names{"src/s.txt", "src/s.tmp", "src/build/sb.txt"}));
}

// The dialog may change the scope while a scan runs; the next entries follow it.
TEST_F(ScopedWalk, AScopeChangedDuringTheWalkAppliesToLaterEntries) {
    // Holds a reference to the settings the walker was given, so a change made here reaches the
    // walk in progress.
    class ChangingObserver : public QuietObserver {
    public:
        explicit ChangingObserver(ScanSettings& s) : settings_(s) {}
        void ShowFile(const std::string&) override { settings_.ExcludedNames = "*.txt"; }

    private:
        ScanSettings& settings_;
    };
    TempTree flat;
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) flat.File(name, "same");
    CandidateLists lists;
    ChangingObserver observer(settings);
    FileJobPool onThisThread(0, 0);
    FolderWalker(settings, lists, observer, &onThisThread).ScanFolder(flat.Root());
    // The first file had passed the name check before it was shown; the other two then meet
    // "*.txt". Which file comes first depends on the listing, so only the count is tested.
    EXPECT_EQ(lists.Count(), 1u);
}

TEST(FiltersText, SaysEveryFilterThatNarrowsTheScan) {
    const DateTimeValue jan1 = DateTimeFromCivil({2019, 1, 1});
    // The last second of the day, as the final check of this test confirms, so a range up to this
    // date takes in the whole day.
    const DateTimeValue dec31 = EndOfDay(DateTimeFromCivil({2019, 12, 31}));
    struct Case {
        // A plain function pointer: the lambdas capture nothing and get the two dates as arguments
        // instead.
        void (*set)(ScanSettings&, DateTimeValue, DateTimeValue);
        const char* text;
    };
    const Case cases[] = {
        {[](ScanSettings&, DateTimeValue, DateTimeValue) {}, ""},
        {[](ScanSettings& s, DateTimeValue, DateTimeValue) {
             s.FileDate = true;  // on, but without a bound
             s.SizeMin = 5;      // a bound, but its filter is off
         },
         ""},
        {[](ScanSettings& s, DateTimeValue from, DateTimeValue to) {
             s.FileSize = true;
             s.SizeMin = 1000;
             s.FileDate = true;
             s.DateFrom = from;
             s.DateTo = to;
             // Two folders and one pattern are counted together as 3 exclusions. Both dates stand
             // at the edges of their days, so the text gives them without a time.
             s.ExcludedFolders = {"/a", "/b"};
             s.ExcludedNames = "*.tmp";
         },
         "Filters: size 1000 KB or more; dates 2019-01-01 to 2019-12-31; 3 exclusions"},
        {[](ScanSettings& s, DateTimeValue from, DateTimeValue) {
             s.FileSize = true;
             s.SizeMax = 20;
             s.FileDate = true;
             // Date values count in days, so adding 0.5 moves midnight to noon, and a bound inside
             // a day is written with its time.
             s.DateFrom = from + 0.5;
             s.SubDir = false;
             // Empty parts are not counted: "x; ;" is one exclusion, which also takes the
             // singular.
             s.ExcludedNames = "x; ;";
             s.HiddenFolders = true;
         },
         "Filters: no sub-folders; size 20 KB or less; dates 2019-01-01 12:00:00 or later; 1 "
         "exclusion; hidden folders included"},
        {[](ScanSettings& s, DateTimeValue from, DateTimeValue to) {
             s.FileSize = true;
             s.SizeMin = 1;
             s.SizeMax = 2;
             s.FileDate = true;
             // Half a day before 23:59:59 is 11:59:59.
             s.DateTo = to - 0.5;
             static_cast<void>(from);
         },
         "Filters: size 1 KB to 2 KB; dates 2019-12-31 11:59:59 or earlier"},
    };
    for (const Case& c : cases) {
        // Starts from default settings each time, because a case sets only the fields it needs.
        ScanSettings settings;
        c.set(settings, jan1, dec31);
        EXPECT_EQ(FiltersText(settings), c.text);
    }
    EXPECT_EQ(FormatIsoDateTime(dec31), "2019-12-31T23:59:59");
}

}  // namespace
}  // namespace vz
