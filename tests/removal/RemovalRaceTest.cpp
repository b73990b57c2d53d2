// Two removers given mirrored lists, each keeping the copy the other removes, run at once:
// whatever their steps interleave, one copy of every content must stay in place.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "support/LoopMount.h"
#include "support/TempTree.h"
#include "support/ToolRun.h"

namespace vz {
namespace {

using test::TempTree;

// Half the pairs of the 20 runs of 2,000 that first showed the loss, to keep the test short;
// the two removers still take the lead from each other many times a run.
constexpr int Rounds = 20;
constexpr int Pairs = 1000;

std::string PairContent(int pair) {
    return "content of pair " + std::to_string(pair) + "\n";
}

std::string Row(int shade, bool checked, const std::string& folder, int pair) {
    return std::to_string(shade) + (checked ? "\t1" : "\t0") + "\t7\t21 Bytes\t01/01/2000\t" +
           folder + "/\tf" + std::to_string(pair) + "\n";
}

// The list one remover reads: every pair a group of two, `kept` unchecked and `removed` checked.
std::string MirrorList(const std::string& kept, const std::string& removed) {
    std::string list;
    for (int pair = 0; pair < Pairs; ++pair) {
        list += Row(pair % 2, false, kept, pair);
        list += Row(pair % 2, true, removed, pair);
    }
    return list;
}

class RemovalRaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.Folder("data");
        lists_[0] = MirrorList(At("A"), At("B"));
        lists_[1] = MirrorList(At("B"), At("A"));
        tree.Fifo("l1");
        tree.Fifo("l2");
    }
    void MakePairs() {
        for (const char* folder : {"A", "B"}) {
            ASSERT_EQ(::mkdir(At(folder).c_str(), 0755), 0) << folder;
            for (int pair = 0; pair < Pairs; ++pair)
                test::WriteText(At(std::string(folder) + "/f" + std::to_string(pair)),
                                PairContent(pair));
        }
    }

    // Contents with no copy left in A or B; anything else found there fails the test.
    int LostContents() {
        std::set<std::string> expected;
        for (int pair = 0; pair < Pairs; ++pair) expected.insert("f" + std::to_string(pair));
        int lost = 0;
        for (int pair = 0; pair < Pairs; ++pair) {
            int copies = 0;
            for (const char* folder : {"A/f", "B/f"}) {
                const std::string path = At(folder + std::to_string(pair));
                if (!test::Exists(path)) continue;
                EXPECT_EQ(test::ReadText(path), PairContent(pair)) << path;
                ++copies;
            }
            if (copies == 0) ++lost;
        }
        for (const char* folder : {"A", "B"})
            for (const std::string& name : test::NamesIn(At(folder)))
                EXPECT_EQ(expected.count(name), 1u) << "left behind: " << folder << "/" << name;
        return lost;
    }

    // Paths of either folder that are gone: a replacement by links must leave every one.
    int MissingPaths() {
        int missing = 0;
        for (int pair = 0; pair < Pairs; ++pair)
            for (const char* folder : {"A/f", "B/f"})
                missing += test::Exists(At(folder + std::to_string(pair))) ? 0 : 1;
        return missing;
    }

    void RemoveFolders() {
        for (const std::string& folder :
             {At("A"), At("B"), tree.Path("data/Trash/files"), tree.Path("data/Trash/info")}) {
            for (const std::string& name : test::NamesIn(folder))
                std::remove((folder + "/" + name).c_str());
            ::rmdir(folder.c_str());
        }
    }

    // Each remover reads its list from a FIFO to its end before it removes anything: both
    // lists are written whole into the pipes, and the pipes closed together, so that the two
    // start removing at the same moment.
    void ReleaseLists() {
        int fds[2];
        for (int k = 0; k < 2; ++k) {
            fds[k] = ::open(tree.Path(k == 0 ? "l1" : "l2").c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fds[k], 0);
            ASSERT_GE(::fcntl(fds[k], F_SETPIPE_SZ, static_cast<int>(lists_[k].size())), 0);
            ASSERT_EQ(::write(fds[k], lists_[k].data(), lists_[k].size()),
                      static_cast<ssize_t>(lists_[k].size()));
        }
        ::close(fds[0]);
        ::close(fds[1]);
    }

    // Lost contents over every round; each round starts from a fresh set of pairs. With
    // `everyPath`, a missing path counts as a loss too.
    int Race(const std::vector<std::string>& options, bool everyPath = false, int rounds = Rounds) {
        int lost = 0;
        for (int round = 0; round < rounds; ++round) {
            MakePairs();
            std::vector<std::string> first = options, second = options;
            first.push_back(tree.Path("l1"));
            second.push_back(tree.Path("l2"));
            test::StartedTool one(VZ_REMOVE_TOOL, first), two(VZ_REMOVE_TOOL, second);
            ReleaseLists();
            const test::ToolRun runOne = one.Wait(), runTwo = two.Wait();
            EXPECT_NE(runOne.exitCode, 2) << runOne.err;
            EXPECT_NE(runTwo.exitCode, 2) << runTwo.err;
            lost += LostContents();
            if (everyPath) lost += MissingPaths();
            RemoveFolders();
        }
        return lost;
    }

    // Where the pairs are made: the test's own tree unless a fixture moves them.
    std::string At(const std::string& relative) const { return pairsRoot_ + "/" + relative; }

    TempTree tree;
    std::string pairsRoot_ = tree.Root();

private:
    std::string lists_[2];
    test::ScopedEnv dataHome_{"XDG_DATA_HOME", tree.Path("data")};
};

TEST_F(RemovalRaceTest, TwoMirroredDeletionsLoseNoContent) {
    EXPECT_EQ(Race({}), 0);
}

TEST_F(RemovalRaceTest, TwoMirroredMovesToTheTrashLeaveACopyOfEveryContentInPlace) {
    EXPECT_EQ(Race({"--trash"}), 0);
}

TEST_F(RemovalRaceTest, TwoMirroredReplacementsByHardLinksKeepEveryPathAndContent) {
    EXPECT_EQ(Race({"--link", "hard"}, true), 0);
}

// Clones need a file system that shares blocks: the pairs are made on a small mounted image.
class ReflinkRaceTest : public RemovalRaceTest {
protected:
    void SetUp() override {
        test::LoopMount& mount = test::SharedLoopMount();
        if (!mount.Mounted()) GTEST_SKIP() << mount.Why();
        pairsRoot_ = mount.Point();
        RemovalRaceTest::SetUp();
    }
};

TEST_F(ReflinkRaceTest, TwoMirroredReplacementsByClonesKeepEveryPathAndContent) {
    // Half the rounds: a clone takes longer than a hard link, and ten still interleave often.
    EXPECT_EQ(Race({"--link", "clone"}, true, Rounds / 2), 0);
}

}  // namespace
}  // namespace vz
