// The window's removal runs on a thread of its own: the window answers meanwhile, nothing
// else starts over it, and a window destroyed mid-removal stops it between groups.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

// Each removal call waits until the test lets it go.
class HeldOps final : public RemovalOps {
public:
    int Unlink(const FolderHandle& folder, const std::string& name,
               const std::string& path) override {
        std::unique_lock<std::mutex> lock(mutex_);
        ++calls_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        return RemovalOps::Unlink(folder, name, path);
    }

    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // With the window's event loop turning, as while a user waits.
    bool WaitForCall() {
        for (int i = 0; i < 2000 && Calls() == 0; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Calls() > 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    bool released_ = false;
};

class RemovalThreadTest : public WindowOnTree {
protected:
    // Four pairs: one checked copy in each.
    void ScanPairs(TCloneForm& window) {
        tree.Folder("a");
        for (const char* name : kNames)
            tree.File(std::string("a/") + name, std::string("pair ") + name[0]);
        AddFolder(window, dialogs, tree.Path("a"));
        Click(window, "ScanToolButton");
        ASSERT_EQ(window.Files().Count(), 8);
        ASSERT_EQ(window.Files().Counts().checked, 4);
    }

    // Starts the deletion of the checked files, returning while it runs.
    void StartDeleting(TCloneForm& window, HeldOps& held) {
        window.Removal = &held;
        dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
        Find<QAbstractButton>(window, "RemoveToolButton")->click();
        ASSERT_TRUE(held.WaitForCall());
    }

    int FilesLeft() {
        int left = 0;
        for (const char* name : kNames) left += Exists(tree.Path(std::string("a/") + name));
        return left;
    }

    static constexpr const char* kNames[] = {"p1", "p2", "q1", "q2", "r1", "r2", "s1", "s2"};
};

TEST_F(RemovalThreadTest, WhileFilesGoTheWindowAnswersAndNoScanOrOtherRemovalStarts) {
    ScanPairs(form);
    HeldOps held;
    StartDeleting(form, held);
    EXPECT_TRUE(form.RemovalInProgress());

    bool answered = false;
    QTimer::singleShot(0, &form, [&answered] { answered = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    for (const char* button : {"ScanToolButton", "RemoveToolButton", "TrashToolButton",
                               "HardLinkToolButton", "CloneToolButton"})
        EXPECT_FALSE(Find<QWidget>(form, button)->isEnabled()) << button;
    // An undo would take the running clean-up's own journal for the last one.
    for (const char* action : {"DeleteDuplicateFiles1", "MoveToTrash1", "ReplaceWithHardLinks1",
                               "UndoLastCleanup1", "CleanupHistory1"})
        EXPECT_FALSE(Find<QAction>(form, action)->isEnabled()) << action;
    const std::size_t asked = dialogs.confirmations.size();
    form.ScanToolButtonClick();
    form.RemoveToolButtonClick();
    form.ReplaceWithHardLinks1Click();
    EXPECT_FALSE(form.ScanInProgress());
    EXPECT_EQ(dialogs.confirmations.size(), asked);
    EXPECT_EQ(form.Files().Count(), 8) << "the rows go once the removal is done";

    held.Release();
    WaitForRemovalEnd(form);
    form.Removal = &SystemRemoval();
    EXPECT_FALSE(form.RemovalInProgress());
    EXPECT_EQ(form.Files().Count(), 0);
    EXPECT_EQ(FilesLeft(), 4);
    EXPECT_TRUE(Find<QWidget>(form, "ScanToolButton")->isEnabled());
    EXPECT_TRUE(Find<QAction>(form, "UndoLastCleanup1")->isEnabled());
}

// The removal's thread reads the marks while it runs: a click on a box or a mark command
// changes none of them until it ends, and each checked file goes as it was when confirmed.
TEST_F(RemovalThreadTest, WhileFilesGoNoMarkChangesAndAfterwardsTheyChangeAgain) {
    ScanPairs(form);
    HeldOps held;
    StartDeleting(form, held);
    std::vector<bool> marks;
    for (int row = 0; row < form.Files().Count(); ++row)
        marks.push_back(form.Files().File(row).checked);
    for (int row = 0; row < form.Files().Count(); ++row) {
        const QModelIndex box = form.Files().index(row, FilesModel::FileNameColumn);
        EXPECT_FALSE(form.Files().setData(
            box, marks[static_cast<std::size_t>(row)] ? Qt::Unchecked : Qt::Checked,
            Qt::CheckStateRole));
    }
    Find<QAction>(form, "UncheckAll1")->trigger();
    Find<QAction>(form, "KeepNewest1")->trigger();
    for (int row = 0; row < form.Files().Count(); ++row)
        EXPECT_EQ(form.Files().File(row).checked, marks[static_cast<std::size_t>(row)]) << row;

    held.Release();
    WaitForRemovalEnd(form);
    form.Removal = &SystemRemoval();
    EXPECT_EQ(FilesLeft(), 4);
    for (const char* name : kNames)
        tree.File(std::string("a/") + name, std::string("pair ") + name[0]);
    Click(form, "ScanToolButton");
    ASSERT_EQ(form.Files().Count(), 8);
    const QModelIndex first = form.Files().index(0, FilesModel::FileNameColumn);
    const bool checked = form.Files().File(0).checked;
    EXPECT_TRUE(
        form.Files().setData(first, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole));
    EXPECT_NE(form.Files().File(0).checked, checked);
}

TEST_F(RemovalThreadTest, AWindowDestroyedMidRemovalStopsItBetweenGroupsAndWaitsForIt) {
    auto window = std::make_unique<TCloneForm>(tree.Path("other.ini"));
    ScanPairs(*window);
    HeldOps held;
    StartDeleting(*window, held);
    // The window's end waits for the group under way, which goes on once let go.
    std::thread release([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        held.Release();
    });
    window.reset();
    release.join();
    EXPECT_EQ(held.Calls(), 1);
    EXPECT_EQ(FilesLeft(), 7);
}

}  // namespace
}  // namespace vz::test
