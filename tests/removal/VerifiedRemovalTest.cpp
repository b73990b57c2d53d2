/*
 * Runs removals of checked copies on real files in a temporary tree and checks both the outcome
 * reported and what is left on disk. The fixture starts each test with a/keep and b/copy holding
 * equal bytes; Pair() describes them as a group, and the results are read by position in that
 * group. Races are played out in one thread: subclasses of RemovalOps call the real operation and
 * change the tree just before or after it. Stamps, where a test uses them, must be taken before
 * the change that they are meant to reveal.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "removal/CheckedCopies.h"
#include "removal/VerifiedRemoval.h"
#include "support/RefusingOps.h"
#include "support/TempTree.h"

namespace vz {
namespace {

using test::Exists;
using test::TempTree;

// EXPECT_TRUE is used because ASSERT_TRUE returns without a value and so cannot stand in a
// function that returns one.
FileStamp StampOf(const std::string& path) {
    ReadOnlyFile file;
    EXPECT_TRUE(file.Open(path));
    return file.Stamp();
}

class VerifiedRemovalTest : public ::testing::Test {
protected:
    VerifiedRemovalTest() {
        tree.Folder("a");
        tree.Folder("b");
        tree.File("a/keep", "same content");
        tree.File("b/copy", "same content");
    }

    // "a/keep" unchecked, "b/copy" checked, each with its stamp of now when `recorded`.
    std::vector<GroupMember> Pair(bool recorded = true) {
        // The order matters: the tests read the kept copy's result at index 0 and the checked
        // copy's at index 1.
        std::vector<GroupMember> group{{tree.Path("a/keep"), false, std::nullopt},
                                       {tree.Path("b/copy"), true, std::nullopt}};
        // A stamp describes the file at the moment of this call. Without stamps, a change made
        // after the scan can be noticed only by comparing the files themselves.
        if (recorded)
            for (GroupMember& m : group) m.recorded = StampOf(m.path);
        return group;
    }

    ActResult RemoveCopy(const std::vector<GroupMember>& group, ActRequest request = {}) {
        return RemoveCheckedCopies(group, request, SystemRemoval()).at(1);
    }

    // GoogleTest builds a new fixture for each test, so tests share no files, but the rounds of a
    // loop inside one test do.
    TempTree tree;
};

// Each act goes through the calls it names: a removal or a move to the trash through the
// removal's, a replacement through the linking ones, so a seam the window sets for one act
// never reaches another.
TEST_F(VerifiedRemovalTest, EachActGoesThroughItsOwnCalls) {
    // The refusal for b/copy sits in the removal calls alone, so Remove and Trash end as Kept.
    // HardLink gets SystemLinking() beside it, does not meet the refusal and ends as Done.
    const struct {
        CopyAct act;
        ActOutcome outcome;
    } cases[] = {
        {CopyAct::Remove, ActOutcome::Kept},
        {CopyAct::Trash, ActOutcome::Kept},
        {CopyAct::HardLink, ActOutcome::Done},
    };
    // HardLink comes last because it is the one case that changes b/copy. Pair() is called anew in
    // each round, so the stamps fit the files as they are then.
    for (const auto& c : cases) {
        test::RefusingOps refusing(tree.Path("b/copy"));
        ActRequest request;
        request.act = c.act;
        const std::vector<ActResult> results =
            ActOnCheckedCopies(Pair(), request, refusing, SystemLinking());
        EXPECT_EQ(results[1].outcome, c.outcome) << static_cast<int>(c.act);
        // One refused call is expected for Remove and for Trash. For HardLink even a single call
        // to the removal's operations would be wrong.
        EXPECT_EQ(refusing.asked.size(), Replaces(c.act) ? 0u : 1u) << static_cast<int>(c.act);
        EXPECT_TRUE(Exists(tree.Path("b/copy")));
    }
}

// An unchecked member gets a result too, NotChecked, which keeps the positions of results and
// group members in step.
TEST_F(VerifiedRemovalTest, ACheckedCopyGoesWhenItsKeptCopyIsStillTheSame) {
    const std::vector<ActResult> results =
        RemoveCheckedCopies(Pair(), ActRequest{}, SystemRemoval());
    EXPECT_EQ(results[0].outcome, ActOutcome::NotChecked);
    EXPECT_EQ(results[1].outcome, ActOutcome::Done);
    EXPECT_TRUE(Exists(tree.Path("a/keep")));
    EXPECT_FALSE(Exists(tree.Path("b/copy")));
}

TEST_F(VerifiedRemovalTest, TheGroupStaysWhenItsKeptCopyChangedAfterTheScan) {
    struct Case {
        const char* what;
        void (*change)(const TempTree&);
        // When false, no stamp can give the change away. The rewritten texts are 12 bytes long,
        // like "same content", so the size does not help either and the bytes have to be compared.
        bool recorded;
    };
    const Case cases[] = {
        {"kept copy deleted", [](const TempTree& t) { std::remove(t.Path("a/keep").c_str()); },
         true},
        {"kept copy rewritten, unrecorded",
         [](const TempTree& t) { t.File("a/keep", "SAME CONTENT"); }, false},
        {"kept copy rewritten, recorded",
         [](const TempTree& t) { t.File("a/keep", "SAME CONTENT"); }, true},
        {"checked copy rewritten, unrecorded",
         [](const TempTree& t) { t.File("b/copy", "other bytes!"); }, false},
        {"kept copy now a link to the checked one",
         [](const TempTree& t) {
             // Read through the link, a/keep would match b/copy because both are then one file.
             // Removing b/copy would leave a dangling link and no copy of the content.
             std::remove(t.Path("a/keep").c_str());
             t.Symlink(t.Path("b/copy"), "a/keep");
         },
         false},
    };
    for (const Case& c : cases) {
        // Both files are written again because the round before deleted or rewrote one of them.
        tree.File("a/keep", "same content");
        tree.File("b/copy", "same content");
        // The group has to be built before the change: a stamp taken afterwards would describe the
        // changed file and hide the very thing tested.
        const std::vector<GroupMember> group = Pair(c.recorded);
        c.change(tree);
        const ActResult result = RemoveCopy(group);
        EXPECT_EQ(result.outcome, ActOutcome::Kept) << c.what;
        EXPECT_FALSE(result.reason.empty()) << c.what;
        EXPECT_TRUE(Exists(tree.Path("b/copy"))) << c.what;
    }
}

// More unchecked copies than the process may hold files open: each is checked on its own.
TEST_F(VerifiedRemovalTest, AGroupOfMoreCopiesThanOpenFilesIsRemovedAllTheSame) {
    constexpr int Copies = 200, OpenFiles = 64;
    std::vector<GroupMember> group;
    for (int k = 0; k < Copies; ++k) {
        const std::string name = "a/keep" + std::to_string(k);
        tree.File(name, "same content");
        group.push_back({tree.Path(name), false, StampOf(tree.Path(name))});
    }
    // The group holds a/keep0 to a/keep199 and then b/copy, 201 members in all, so the one checked
    // copy has the last result.
    group.push_back({tree.Path("b/copy"), true, StampOf(tree.Path("b/copy"))});
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit few = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights.
    few.rlim_cur = OpenFiles;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    // The limit of 64 covers this call and nothing else: the files were made and stamped before
    // it, and it is lifted before the expectations run.
    const std::vector<ActResult> results =
        RemoveCheckedCopies(group, ActRequest{}, SystemRemoval());
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(results.back().outcome, ActOutcome::Done) << results.back().reason;
    EXPECT_FALSE(Exists(tree.Path("b/copy")));
}

// The new b/copy has the size, modification time and bytes of the old one, so comparing it with
// a/keep would let it go. The recorded stamp has to show by something else that this is another
// file.
TEST_F(VerifiedRemovalTest, ACheckedCopyReplacedWithTheSameSizeAndMtimeStays) {
    const std::vector<GroupMember> group = Pair();
    struct stat before;
    ASSERT_EQ(::stat(tree.Path("b/copy").c_str(), &before), 0);
    std::remove(tree.Path("b/copy").c_str());
    tree.File("b/copy", "same content");
    // utimensat takes the access time first and the modification time second. It cannot set the
    // change time, which moves to now.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("b/copy").c_str(), times, 0), 0);
    EXPECT_EQ(RemoveCopy(group).outcome, ActOutcome::Kept);
    EXPECT_TRUE(Exists(tree.Path("b/copy")));
}

TEST_F(VerifiedRemovalTest, ReadOnlyAndEveryCopyCheckedStayUnlessTheUserAsked) {
    std::vector<GroupMember> group = Pair();
    ASSERT_EQ(::chmod(tree.Path("b/copy").c_str(), 0444), 0);
    // The stamp is taken again because chmod changes the file's mode and change time. Otherwise
    // Kept could come from a stale stamp and say nothing about read-only files.
    group[1].recorded = StampOf(group[1].path);
    EXPECT_EQ(RemoveCopy(group).outcome, ActOutcome::Kept);
    ASSERT_EQ(::chmod(tree.Path("b/copy").c_str(), 0644), 0);

    group = Pair();
    // With both members checked, no copy would be left. The first run removes nothing, so the same
    // group and stamps serve again once allowEveryCopy is set.
    group[0].checked = true;
    std::vector<ActResult> results = RemoveCheckedCopies(group, {}, SystemRemoval());
    EXPECT_EQ(results[0].outcome, ActOutcome::Kept);
    EXPECT_EQ(results[1].outcome, ActOutcome::Kept);
    ActRequest explicitChoice;
    explicitChoice.allowEveryCopy = true;
    results = RemoveCheckedCopies(group, explicitChoice, SystemRemoval());
    EXPECT_EQ(results[0].outcome, ActOutcome::Done);
    EXPECT_EQ(results[1].outcome, ActOutcome::Done);
}

TEST_F(VerifiedRemovalTest, APathThroughALinkIsRefusedAndADryRunRemovesNothing) {
    tree.Symlink(tree.Path("b"), "alias");
    std::vector<GroupMember> group = Pair();
    // The path alone changes: alias/copy leads to the very file that was stamped as b/copy, so
    // stamp and content fit and the link on the way has to be the reason for refusing.
    group[1].path = tree.Path("alias/copy");
    EXPECT_EQ(RemoveCopy(group).outcome, ActOutcome::Kept);

    ActRequest dryRun;
    dryRun.dryRun = true;
    EXPECT_EQ(RemoveCopy(Pair(), dryRun).outcome, ActOutcome::WouldDo);
    EXPECT_TRUE(Exists(tree.Path("b/copy")));
}

// The folder is swapped for a link to another tree after it was reached: the act still lands
// in the folder that was checked, never in the other tree.
class SwappingOps : public RemovalOps {
public:
    SwappingOps(const TempTree& tree) : tree_(tree) {}
    ParentFolder OpenParent(const std::string& path) override {
        // The real folder is opened before the swap. A handle to an open folder follows the folder
        // and not its name, so it still leads to what is now called moved.
        ParentFolder parent = RemovalOps::OpenParent(path);
        if (path == tree_.Path("b/copy")) {
            std::rename(tree_.Path("b").c_str(), tree_.Path("moved").c_str());
            tree_.Symlink(tree_.Path("victim"), "b");
        }
        return parent;
    }

private:
    // Held by reference, so the tree must outlive these operations.
    const TempTree& tree_;
};

TEST_F(VerifiedRemovalTest, AFolderSwappedForALinkCannotRedirectTheRemoval) {
    tree.Folder("victim");
    tree.File("victim/copy", "same content");
    SwappingOps swapping(tree);
    const std::vector<GroupMember> group = Pair();
    // victim/copy has the same bytes as the checked file, so comparing contents could not catch a
    // removal in the wrong tree. Where the file disappeared is what counts.
    EXPECT_EQ(RemoveCheckedCopies(group, {}, swapping).at(1).outcome, ActOutcome::Done);
    EXPECT_TRUE(Exists(tree.Path("victim/copy")));
    EXPECT_FALSE(Exists(tree.Path("moved/copy")));
}

// A run that holds the folders it reached: the folder is swapped for a link to another tree
// between two of its files, and the second still goes from the folder reached, never from the
// other tree; the next folder is reached anew, and a link on its way is refused.
TEST_F(VerifiedRemovalTest, AHeldFolderSwappedForALinkIsNeverFollowed) {
    tree.File("b/second", "same content");
    tree.Folder("victim");
    tree.File("victim/second", "same content");
    // One object serves all three removals below, so that a folder reached in the first can still
    // be held in the second.
    RemovalOps holding;
    holding.HoldFolders(8);
    const std::vector<GroupMember> first = Pair();
    ASSERT_EQ(RemoveCheckedCopies(first, {}, holding).at(1).outcome, ActOutcome::Done);
    ASSERT_EQ(std::rename(tree.Path("b").c_str(), tree.Path("moved").c_str()), 0);
    tree.Symlink(tree.Path("victim"), "b");
    // No stamps here: one taken now through b would be that of victim/second.
    const std::vector<GroupMember> second{{tree.Path("a/keep"), false, std::nullopt},
                                          {tree.Path("b/second"), true, std::nullopt}};
    EXPECT_EQ(RemoveCheckedCopies(second, {}, holding).at(1).outcome, ActOutcome::Done);
    EXPECT_TRUE(Exists(tree.Path("victim/second")));
    EXPECT_FALSE(Exists(tree.Path("moved/second")));

    tree.Folder("c");
    tree.File("c/copy", "same content");
    tree.Symlink(tree.Path("c"), "alias");
    const std::vector<GroupMember> throughLink{{tree.Path("a/keep"), false, std::nullopt},
                                               {tree.Path("alias/copy"), true, std::nullopt}};
    EXPECT_EQ(RemoveCheckedCopies(throughLink, {}, holding).at(1).outcome, ActOutcome::Kept);
    EXPECT_TRUE(Exists(tree.Path("c/copy")));
}

TEST_F(VerifiedRemovalTest, AFailureOfTheActKeepsTheFileWithTheSystemsReason) {
    test::RefusingOps refusing(tree.Path("b/copy"));
    const ActResult result = RemoveCheckedCopies(Pair(), {}, refusing).at(1);
    EXPECT_EQ(result.outcome, ActOutcome::Kept);
    // The first letter is left out so that "Permission" and "permission" both match.
    EXPECT_NE(result.reason.find("ermission"), std::string::npos) << result.reason;
    EXPECT_TRUE(Exists(tree.Path("b/copy")));
}

// The system's calls, with a step of another remover run right after the checked file is set
// aside, or right before the file set aside is deleted.
class InterleavingOps : public RemovalOps {
public:
    // An empty hook is skipped, so a test sets just the moment it needs.
    std::function<void()> afterSetAside, beforeUnlink;

    int SetAside(const FolderHandle& folder, const std::string& name, const std::string& path,
                 std::string& asideName) override {
        // The hook runs whether or not the file could be set aside, and the real error is passed
        // on unchanged.
        const int error = RemovalOps::SetAside(folder, name, path, asideName);
        if (afterSetAside) afterSetAside();
        return error;
    }
    TrashResult Trash(const FolderHandle& folder, const std::string& name, const std::string& path,
                      TrashFolder& trash) override {
        TrashResult result = RemovalOps::Trash(folder, name, path, trash);
        // Moving to the trash also takes the file from its name, so it shares the hook with
        // SetAside.
        if (afterSetAside) afterSetAside();
        return result;
    }
    int Unlink(const FolderHandle& folder, const std::string& name,
               const std::string& path) override {
        // Here the hook comes first, while the file still exists.
        if (beforeUnlink) beforeUnlink();
        return RemovalOps::Unlink(folder, name, path);
    }
};

// "b/copy" is checked against "a/keep" while another remover, given the mirrored marks, removes
// "a/keep" against "b/copy" at the worst moments. One of the two must stay.
TEST_F(VerifiedRemovalTest, AMirroredRemovalInterleavedAtAnyStepLeavesOneCopy) {
    const std::vector<GroupMember> mirrored{{tree.Path("b/copy"), false, std::nullopt},
                                            {tree.Path("a/keep"), true, std::nullopt}};
    // The other remover works with SystemRemoval() and not with the hooked object, or its own
    // steps would start it again.
    const auto otherRemover = [&] { RemoveCheckedCopies(mirrored, {}, SystemRemoval()); };
    struct Case {
        const char* what;
        bool afterSetAside;
        CopyAct act;
    };
    const Case cases[] = {
        {"while this one is set aside", true, CopyAct::Remove},
        {"while this one is in the trash", true, CopyAct::Trash},
        {"between the comparison and the unlink", false, CopyAct::Remove},
    };
    tree.Folder("data");
    // The trash lies under XDG_DATA_HOME, so this keeps the test out of the user's own trash.
    const test::ScopedEnv dataHome("XDG_DATA_HOME", tree.Path("data"));
    for (const Case& c : cases) {
        tree.File("a/keep", "same content");
        tree.File("b/copy", "same content");
        // A new object for each case leaves the other hook empty; the conditional below picks
        // which of the two is assigned.
        InterleavingOps ops;
        (c.afterSetAside ? ops.afterSetAside : ops.beforeUnlink) = otherRemover;
        ActRequest request;
        request.act = c.act;
        const ActResult result = RemoveCheckedCopies(Pair(false), request, ops).at(1);
        EXPECT_EQ(result.outcome, ActOutcome::Done) << c.what << ": " << result.reason;
        EXPECT_EQ(test::ReadText(tree.Path("a/keep")), "same content") << c.what;
        // Comparing whole listings also shows that no file set aside under another name was left
        // in either folder.
        EXPECT_EQ(test::NamesIn(tree.Path("a")), std::vector<std::string>{"keep"}) << c.what;
        EXPECT_EQ(test::NamesIn(tree.Path("b")), std::vector<std::string>{}) << c.what;
    }
}

// The other remover has set "a/keep" aside when this one compares: "b/copy" goes back under its
// name, out of the trash too, and a name taken meanwhile leaves it where it was set aside.
TEST_F(VerifiedRemovalTest, AFileSetAsideGoesBackWhenItsKeptCopyIsGone) {
    tree.Folder("data");
    const test::ScopedEnv dataHome("XDG_DATA_HOME", tree.Path("data"));
    for (const CopyAct act : {CopyAct::Remove, CopyAct::Trash}) {
        tree.File("a/keep", "same content");
        tree.File("b/copy", "same content");
        InterleavingOps ops;
        // This stands for the other remover's half of the race: a/keep is gone from its name but
        // its content still exists.
        ops.afterSetAside = [&] {
            std::rename(tree.Path("a/keep").c_str(), tree.Path("a/.keep.aside").c_str());
        };
        ActRequest request;
        request.act = act;
        ActResult result = RemoveCheckedCopies(Pair(false), request, ops).at(1);
        EXPECT_EQ(result.outcome, ActOutcome::Kept);
        EXPECT_EQ(test::ReadText(tree.Path("b/copy")), "same content");
        EXPECT_EQ(test::NamesIn(tree.Path("b")), std::vector<std::string>{"copy"});
        // After a return from the trash, no info entry may stay behind for a file that is no
        // longer there.
        EXPECT_EQ(test::NamesIn(tree.Path("data/Trash/info")), std::vector<std::string>{});
        std::rename(tree.Path("a/.keep.aside").c_str(), tree.Path("a/keep").c_str());

        // Two things go wrong at once: the changed a/keep forbids the removal, and the new file
        // under b/copy blocks the way back. Overwriting it would lose a file nobody checked.
        ops.afterSetAside = [&] {
            tree.File("b/copy", "a new file under the name");
            tree.File("a/keep", "SAME CONTENT");
        };
        result = RemoveCheckedCopies(Pair(false), request, ops).at(1);
        EXPECT_EQ(result.outcome, ActOutcome::Kept);
        EXPECT_NE(result.reason.find("; it was left as "), std::string::npos) << result.reason;
        // The path is the last word of the reason: "...; it was left as /t/x" gives "/t/x". This
        // needs a path without spaces and nothing after it.
        const std::string leftAt = result.reason.substr(result.reason.rfind(' ') + 1);
        EXPECT_EQ(test::ReadText(leftAt), "same content") << leftAt;
        EXPECT_EQ(test::ReadText(tree.Path("b/copy")), "a new file under the name");
        // Clears the leftover, so that the next round can again expect "copy" as the one name in
        // b.
        std::remove(leftAt.c_str());
    }
}

TEST_F(VerifiedRemovalTest, MoveToTrashPutsTheCopyInTheTrash) {
    tree.Folder("data");
    const test::ScopedEnv dataHome("XDG_DATA_HOME", tree.Path("data"));
    ActRequest trash;
    trash.act = CopyAct::Trash;
    const ActResult result = RemoveCopy(Pair(), trash);
    EXPECT_EQ(result.outcome, ActOutcome::Done) << result.reason;
    EXPECT_FALSE(Exists(tree.Path("b/copy")));
    // The trash keeps the content under files and its description under info, both named after the
    // original file.
    EXPECT_EQ(test::ReadText(tree.Path("data/Trash/files/copy")), "same content");
    EXPECT_TRUE(Exists(tree.Path("data/Trash/info/copy.trashinfo")));
}

}  // namespace
}  // namespace vz
