/*
 * Checks which names and paths count as copies or hidden, how keep rules order a group, and how
 * rule text is parsed. ResultOf builds a scan result from rows written by hand, OrderCopies or
 * KeepByPriorities applies the rules, and Order and Marks turn the outcome into strings to
 * compare. In the marks "-" is the copy that stays and "+" a checked one, in row order. The paths
 * are mostly made up; the test of protection uses real folders.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/CopyMarks.h"
#include "results/CopyOrder.h"
#include "results/KeepPriorities.h"
#include "support/ResultRows.h"
#include "support/TempTree.h"

namespace vz {
namespace {

TEST(CopyMarks, NamesPeopleAndProgramsGiveCopies) {
    const struct {
        const char* name;
        bool marked;
    } cases[] = {
        {"movie1 (copy).mkv", true},
        {"movie1.mkv", false},
        {"Copy of report.pdf", true},
        {"report.pdf", false},
        {"notes - Copy.txt", true},
        {"notes.txt", false},
        {"letter (1).odt", true},
        {"letter(12).odt", true},
        {"IMG_0171 (2).JPG", true},
        {"file_copy.txt", true},
        {"photo copy 2.jpg", true},
        {"COPY OF x", true},
        {"draft.txt~", true},
        {"draft.txt.bak", true},
        {"config.ORIG", true},
        {"setup.orig.sh", false},
        {"copyright.txt", false},
        {"scopy.c", false},
        {"copy.sh", false},
        {"Copyist.doc", false},
        {"track (a).mp3", false},
        {"() .txt", false},
        {"(1)", false},
        {".bashrc", false},
        {".copy of x", true},
        {"a (1) b.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HasCopyMark(c.name), c.marked) << c.name;
}

TEST(CopyMarks, HiddenFoldersCountOnlyBelowTheListedFolder) {
    // The listed folder works with or without its closing slash, but it must match whole folder
    // names: "/lib" does not cover "/lib2". A dot folder above or in the listed path is ignored,
    // as with "/home/me/.local/photos".
    const struct {
        const char* path;
        const char* listed;
        bool hidden;
    } cases[] = {
        {"/lib/Photos/.thumbs-cache/IMG_0171.JPG", "/lib/", true},
        {"/lib/2020/2020-05 Holiday/IMG_0171.JPG", "/lib/", false},
        {"/lib/.thumbs/x", "/lib", true},
        {"/lib/photos/.x", "/lib/", false},  // a hidden file, not a folder
        {"/home/me/.local/photos/a/x", "/home/me/.local/photos/", false},
        {"/home/me/.local/photos/a/x", "/home/me/.local/photos", false},
        {"/home/me/.local/photos/a/x", "", true},  // no listed folder: looked at from the root
        {"/lib2/.h/x", "/lib", true},              // not under /lib: from the root
        {"/lib/a.b/x", "/lib/", false},
        {"/lib/..dots/x", "/lib/", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InHiddenFolder(c.path, c.listed), c.hidden) << c.path << " in " << c.listed;
}

KeepPriorities Rules(const std::string& text) {
    KeepPriorities priorities;
    std::string error;
    // A mistyped rule in a table fails here with the parser's own words, before its order is
    // compared.
    EXPECT_TRUE(ParseKeepPriorities(text, priorities, error)) << error;
    return priorities;
}

std::string Order(const ScanResult& result) {
    std::string text;
    for (std::size_t i = 0; i < result.files.size(); ++i)
        text += (i > 0 ? " " : "") + result.Path(i);
    return text;
}

// Each group is ordered by itself, its first copy staying: the copy mark, the hidden folder,
// the listed folder's place, the protected copy and the path each decide when what comes
// before ties.
TEST(CopyOrder, TheDefaultOrderKeepsTheCopyPeopleMean) {
    // In the case of four files three have a copy mark, so "z.pdf" comes first although its path
    // sorts last. The three tie on the mark and fall back to byte order: "C", "l", "n".
    const struct {
        std::vector<HandFile> group;
        std::vector<std::string> listed;
        const char* order;
    } cases[] = {
        {{{"/lib/Photos/.thumbs-cache/IMG_0171.JPG"}, {"/lib/2020/2020-05 Holiday/IMG_0171.JPG"}},
         {"/lib/"},
         "/lib/2020/2020-05 Holiday/IMG_0171.JPG /lib/Photos/.thumbs-cache/IMG_0171.JPG"},
        {{{"/v/movie1 (copy).mkv"}, {"/v/movie1.mkv"}},
         {"/v/"},
         "/v/movie1.mkv /v/movie1 (copy).mkv"},
        {{{"/d/Copy of report.pdf"}, {"/d/notes - Copy.txt"}, {"/d/letter (1).odt"}, {"/d/z.pdf"}},
         {"/d/"},
         "/d/z.pdf /d/Copy of report.pdf /d/letter (1).odt /d/notes - Copy.txt"},
        // The listed folder's place comes before a hidden folder and a copy mark.
        {{{"/a/x"}, {"/b/.h/x (copy)"}}, {"/b/", "/a/"}, "/b/.h/x (copy) /a/x"},
        // A hidden folder comes before a copy mark.
        {{{"/a/.h/x"}, {"/a/x (1)"}}, {"/a/"}, "/a/x (1) /a/.h/x"},
        // A file under no listed folder comes after those under one.
        {{{"/elsewhere/x"}, {"/z/x"}}, {"/z/"}, "/z/x /elsewhere/x"},
        // Then bytes: upper case before lower case, UTF-8 after ASCII.
        {{{"/a/\xc3\xa9"}, {"/a/b"}, {"/a/B"}}, {"/a/"}, "/a/B /a/b /a/\xc3\xa9"},
    };
    for (const auto& c : cases) {
        ScanResult result = ResultOf({c.group});
        OrderCopies(result, DefaultKeepPriorities(), c.listed);
        EXPECT_EQ(Order(result), c.order);
        // One "-" and a "+" for each further row: a group of four gives "-+++".
        EXPECT_EQ(Marks(result), "-" + std::string(c.group.size() - 1, '+')) << c.order;
    }

    // Protection goes by the folder itself, so this one has to exist.
    const test::TempTree tree;
    for (const char* folder : {"a", "a/.p", "b", "c"}) tree.Folder(folder);
    const auto at = [&](const char* relative) { return tree.Path(relative); };
    ScanResult result = ResultOf({{{at("b/x")}, {at("a/.p/x (copy)")}, {at("c/x")}}});
    // Protection has to be set before ordering, which takes it into account.
    result.Protect(std::vector<std::string>{at("a/.p")});
    // The protected copy loses on everything else: its folder is listed last, it is hidden and its
    // name has a copy mark. Only protection can put it first; the other two follow the listed
    // order, b before c.
    OrderCopies(result, DefaultKeepPriorities(), {at("b/"), at("c/"), at("a/")});
    EXPECT_EQ(Order(result), at("a/.p/x (copy)") + " " + at("b/x") + " " + at("c/x"))
        << "a protected copy comes first";
    EXPECT_EQ(Marks(result), "-++");
}

// One group, each rule list keeping its own copy, the rows put in that order; the marks
// without moving the rows are the same.
TEST(CopyOrder, EachRuleListKeepsItsCopy) {
    // The last number is the time that oldest and newest go by. Two rows share 300 on purpose, so
    // that the next rule has a tie to settle.
    const std::vector<HandFile> group = {
        {"/a/deep/er/x", false, 300},
        {"/a/.cache/x", false, 100},
        {"/b/x (1)", false, 200},
        {"/b/long", false, 300},
    };
    const std::vector<std::string> listed = {"/b/", "/a/"};
    // With "newest,shortest-path" the two rows of 300 tie, and "/b/long" with 7 characters beats
    // "/a/deep/er/x" with 12; then come 200 and 100. Where the rules given leave a tie, the path
    // decides: "prefer:deep" lifts one row and leaves the other three in path order. Paths differ,
    // so in "path,newest" the second rule has no say.
    const struct {
        const char* rules;
        const char* order;
    } cases[] = {
        {"folder-order", "/b/long /b/x (1) /a/.cache/x /a/deep/er/x"},
        {"not-hidden", "/a/deep/er/x /b/long /b/x (1) /a/.cache/x"},
        {"no-copy-mark", "/a/.cache/x /a/deep/er/x /b/long /b/x (1)"},
        {"oldest", "/a/.cache/x /b/x (1) /a/deep/er/x /b/long"},
        {"newest,path", "/a/deep/er/x /b/long /b/x (1) /a/.cache/x"},
        {"newest,shortest-path", "/b/long /a/deep/er/x /b/x (1) /a/.cache/x"},
        {"shortest-path", "/b/long /b/x (1) /a/.cache/x /a/deep/er/x"},
        {"shallowest,avoid:(1)", "/b/long /b/x (1) /a/.cache/x /a/deep/er/x"},
        {"prefer:deep", "/a/deep/er/x /a/.cache/x /b/long /b/x (1)"},
        {"avoid:/b/,not-hidden", "/a/deep/er/x /a/.cache/x /b/long /b/x (1)"},
        {"path,newest", "/a/.cache/x /a/deep/er/x /b/long /b/x (1)"},
    };
    for (const auto& c : cases) {
        ScanResult ordered = ResultOf({group});
        OrderCopies(ordered, Rules(c.rules), listed);
        EXPECT_EQ(Order(ordered), c.order) << c.rules;
        EXPECT_EQ(Marks(ordered), "-+++") << c.rules;

        // KeepByPriorities leaves the rows in place, so they are matched by path: the one left
        // unchecked must be the row that OrderCopies put first.
        ScanResult marked = ResultOf({group});
        KeepByPriorities(marked, Rules(c.rules), listed);
        for (std::size_t i = 0; i < marked.files.size(); ++i)
            EXPECT_EQ(marked.files[i].checked, marked.Path(i) != ordered.Path(0))
                << c.rules << ": " << marked.Path(i);
    }

    // Without listed folders, as in a list read back, folder order is the order of the rows.
    ScanResult rows = ResultOf({group});
    KeepByPriorities(rows, Rules("folder-order"), {});
    EXPECT_EQ(Marks(rows), "-+++");
    // The same rows are marked anew, so the earlier marks must not count. "/a/.cache/x" is out as
    // hidden despite its 100; of 300, 200 and 300 the 200 is oldest, which is the third row.
    KeepByPriorities(rows, Rules("not-hidden,oldest"), {});
    EXPECT_EQ(Marks(rows), "++-+") << "hidden folders looked for from the root";
}

TEST(KeepPriorities, WrongRulesAreRefusedWithWhy) {
    const struct {
        // A std::string, because one text holds a NUL. Its length of 9 is given, since a plain
        // literal would end at the NUL and lose the "b".
        std::string text;
        const char* says;
    } cases[] = {
        {"sideways",
         "unknown keep rule 'sideways'; the rules are folder-order, not-hidden, "
         "no-copy-mark, oldest, newest, shortest-path, shallowest, prefer:TEXT, "
         "avoid:TEXT, path"},
        {"", "unknown keep rule ''"},
        {"newest,", "unknown keep rule ''"},
        {"Newest", "unknown keep rule 'Newest'"},
        {"prefer:", "the keep rule prefer: needs a TEXT"},
        {"oldest,avoid:", "the keep rule avoid: needs a TEXT"},
        {"prefer:a\nb", "may not hold a NUL or a newline"},
        {std::string("avoid:a\0b", 9), "may not hold a NUL or a newline"},
    };
    for (const auto& c : cases) {
        // Starting from the default rules shows that a refusal changes nothing. "newest," begins
        // with a valid rule, yet not even that one may be stored.
        KeepPriorities priorities = DefaultKeepPriorities();
        std::string error;
        EXPECT_FALSE(ParseKeepPriorities(c.text, priorities, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(priorities, DefaultKeepPriorities()) << "left as it was";
    }
    KeepPriorities priorities;
    std::string error;
    // A comma ends a TEXT, so "c d" is read as a rule of its own and refused. Without that comma
    // the next text passes: just the first colon separates rule and TEXT, which gives "a:b c".
    EXPECT_FALSE(ParseKeepPriorities("prefer:a:b,c d,avoid:-x", priorities, error));
    ASSERT_TRUE(ParseKeepPriorities("prefer:a:b c,avoid:-x", priorities, error)) << error;
    EXPECT_EQ(priorities, (KeepPriorities{{PriorityRule::Prefer, "a:b c", true},
                                          {PriorityRule::Avoid, "-x", true}}));
}

}  // namespace
}  // namespace vz
