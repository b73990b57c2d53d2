#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "results/ReturningRows.h"
#include "support/TempTree.h"

namespace vz {
namespace {

using test::TempTree;

// Groups of `names` (a name per file, groups apart), each file as it is on disk now.
ScanResult ResultOf(const TempTree& tree, const std::vector<std::vector<std::string>>& groups) {
    ScanResult result;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        result.StartGroup(static_cast<std::uint32_t>(g + 1));
        for (const std::string& name : groups[g]) {
            ResultFile file;
            file.name = name;
            struct stat st;
            EXPECT_EQ(lstat(tree.Path(name).c_str(), &st), 0) << name;
            file.stamp = StampOf(st);
            file.checked = true;
            result.AddFile(tree.Root() + "/", file);
        }
    }
    return result;
}

std::vector<std::vector<std::string>> NamesByGroup(const ScanResult& result) {
    std::vector<std::vector<std::string>> groups;
    for (const ResultGroup& group : result.groups) {
        groups.emplace_back();
        for (std::uint32_t i = group.begin; i < group.end; ++i)
            groups.back().push_back(result.files[i].name);
    }
    return groups;
}

// Group 1 lost b (a stays listed), group 2 lost d and its lone copy c left the list with it,
// group 3 lost f, whose copy e changed since the scan; g of group 4 did not come back.
TEST(ReturningRowsTest, FilesBackJoinTheirGroupOrTheirUntouchedCopies) {
    TempTree tree;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"}) tree.File(name, name);
    ScanResult result = ResultOf(tree, {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}});
    const std::vector<LeavingGroup> leaving = GroupsLeaving(result, {1, 3, 5, 6});
    ASSERT_EQ(leaving.size(), 4u);
    EXPECT_FALSE(leaving[1].rows[0].acted);
    EXPECT_TRUE(leaving[1].rows[1].acted);
    result.RemoveFiles({1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(NamesByGroup(result), (std::vector<std::vector<std::string>>{{"a"}}));

    // Put back as an undo does: a new file in each place.
    for (const char* name : {"b", "d", "f"}) {
        ASSERT_EQ(unlink(tree.Path(name).c_str()), 0);
        tree.File(name, name);
    }
    tree.File("e", "changed");
    const struct timespec later[2] = {{0, UTIME_OMIT}, {1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, tree.Path("e").c_str(), later, 0), 0);
    PutRowsBack(result, leaving, {tree.Path("b"), tree.Path("d"), tree.Path("f")});

    EXPECT_EQ(NamesByGroup(result),
              (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d"}}));
    for (std::size_t i = 0; i < result.files.size(); ++i) {
        struct stat st;
        ASSERT_EQ(lstat(result.Path(i).c_str(), &st), 0);
        EXPECT_EQ(result.files[i].stamp, StampOf(st)) << result.files[i].name;
        EXPECT_EQ(result.files[i].checked, i == 0 || i == 2) << result.files[i].name;
        EXPECT_EQ(result.files[i].group, i / 2);
    }
    EXPECT_EQ(result.groups[1].checksum, 2u);
}

}  // namespace
}  // namespace vz
