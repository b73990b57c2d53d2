// "Replace with Hard Links" and "Replace with Clones" on the result page: the question, the
// files replaced, the rows that leave the list and what the status bar says afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <string>
#include <vector>

#include "removal/VerifiedLink.h"
#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

class ReplaceLinksTest : public WindowOnTree {
protected:
    // Groups of three, two and two copies, each first copy unchecked.
    void ScanGroups() {
        tree.Folder("a");
        for (const char* name : {"x1", "x2", "x3"}) tree.File(std::string("a/") + name, "xxxx");
        for (const char* name : {"y1", "y2"}) tree.File(std::string("a/") + name, "yyyyy");
        for (const char* name : {"z1", "z2"}) tree.File(std::string("a/") + name, "zzzzzz");
        AddFolder(form, dialogs, tree.Path("a"));
        Click(form, "ScanToolButton");
        ASSERT_EQ(form.Files().Count(), 7);
    }

    ino_t Inode(const char* name) {
        struct stat st = {};
        EXPECT_EQ(::lstat(tree.Path(std::string("a/") + name).c_str(), &st), 0) << name;
        return st.st_ino;
    }

    QString Counts() { return Find<QLabel>(form, "CountsPanel")->text(); }

    QString KeptTip(int row) {
        return form.Files().data(form.Files().index(row, 0), Qt::ToolTipRole).toString();
    }
};

TEST_F(ReplaceLinksTest, EachQuestionSaysHowMuchIsFreedAndWhatThePathsBecome) {
    ScanGroups();
    const struct {
        const char* button;
        const char* question;
        const char* meaning;
        const char* attributes;  // whose ACL and extended attributes the path comes to have
    } commands[] = {
        {"HardLinkToolButton", "Replace the selected files with hard links?",
         "the paths will share one file: a change through one shows through all",
         "Each path takes the unchecked copy's owner, permissions, ACL, extended attributes and "
         "times."},
        {"CloneToolButton", "Replace the selected files with clones?",
         "with the owner, permissions and times of the file it replaces",
         "and its ACL and extended attributes"},
    };
    for (const auto& command : commands) {
        dialogs.confirmAnswers.push_back(ConfirmAnswer::No);
        Click(form, command.button);
        ASSERT_FALSE(dialogs.confirmations.empty()) << command.button;
        EXPECT_EQ(dialogs.confirmations.back(), QString::fromUtf8(command.question));
        const QString details = dialogs.confirmationDetails.back();
        EXPECT_TRUE(details.startsWith("4 files (19 Bytes) will be freed")) << qPrintable(details);
        EXPECT_TRUE(details.contains(QString::fromUtf8(command.meaning))) << qPrintable(details);
        EXPECT_TRUE(details.contains(QString::fromUtf8(command.attributes))) << qPrintable(details);
        EXPECT_FALSE(details.contains("will be kept")) << qPrintable(details);
        EXPECT_FALSE(details.contains("Every copy is checked"));
    }
    EXPECT_EQ(form.Files().Count(), 7);  // No changed nothing
    EXPECT_NE(Inode("x1"), Inode("x2"));

    // Every copy of one group checked: the question says that group stays as it is.
    for (int i = 0; i < form.Files().Count(); ++i)
        if (form.Files().File(i).name == "y1")
            form.Files().setData(form.Files().index(i, FilesModel::FileNameColumn), Qt::Checked,
                                 Qt::CheckStateRole);
    Click(form, "HardLinkToolButton");
    EXPECT_TRUE(dialogs.confirmationDetails.back().contains(
        "Every copy is checked in 1 group: with no copy to share, it stays as it is."))
        << qPrintable(dialogs.confirmationDetails.back());
}

TEST_F(ReplaceLinksTest, HardLinksKeepEveryPathAndTheGroupsLeaveTheListAsAfterARemoval) {
    ScanGroups();
    // A read-only checked copy stays, and with it its group's rows.
    std::string readOnly;
    for (int i = 0; i < form.Files().Count() && readOnly.empty(); ++i)
        if (form.Files().File(i).name[0] == 'x' && form.Files().File(i).checked)
            readOnly = form.Files().File(i).name;
    ASSERT_EQ(::chmod(tree.Path("a/" + readOnly).c_str(), 0444), 0);
    ASSERT_FALSE(readOnly.empty());
    // The scan's stamp holds the change time that chmod moved on: scan again.
    Click(form, "ScanToolButton");

    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    Find<QAction>(form, "ReplaceWithHardLinks1")->trigger();
    WaitForRemovalEnd(form);
    EXPECT_EQ(Counts(),
              "Replaced 3 files with hard links: 6 paths now share content, 15 Bytes "
              "freed; 1 stayed (see its tool tip)");
    EXPECT_EQ(Inode("y1"), Inode("y2"));
    EXPECT_EQ(Inode("z1"), Inode("z2"));
    for (const char* name : {"x1", "x2", "x3", "y1", "y2", "z1", "z2"}) {
        const std::size_t size = 4 + static_cast<std::size_t>(name[0] - 'x');  // xxxx, yyyyy, ...
        EXPECT_EQ(test::ReadText(tree.Path(std::string("a/") + name)), std::string(size, name[0]));
    }
    // Left: the x group, with its refused row checked and saying why.
    ASSERT_EQ(form.Files().Count(), 2);
    for (int i = 0; i < form.Files().Count(); ++i) {
        const ResultFile& file = form.Files().File(i);
        EXPECT_EQ(file.name[0], 'x');
        if (file.name == readOnly) {
            EXPECT_TRUE(file.checked);
            EXPECT_EQ(KeptTip(i), "Kept: it is read-only");
        }
    }
}

// The y copies belong to two users and z2 is set-user-ID: the question says both stay, a second
// one names the users and links theirs only on Yes; z2 stays either way.
TEST_F(ReplaceLinksTest, FilesOfAnotherOwnerAreLinkedOnlyWhenTheSecondQuestionSaysSo) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    tree.Folder("a");
    AddFolder(form, dialogs, tree.Path("a"));
    for (const ConfirmAnswer answer : {ConfirmAnswer::No, ConfirmAnswer::Yes}) {
        for (const char* name : {"x1", "x2", "x3", "y1", "y2", "z1", "z2"}) {
            const std::string path = tree.Path(std::string("a/") + name);
            ::unlink(path.c_str());  // not through a link the last round made
            tree.File(std::string("a/") + name,
                      std::string(static_cast<std::size_t>(4 + name[0] - 'x'), name[0]));
        }
        ASSERT_EQ(::chown(tree.Path("a/y1").c_str(), 12345, 12345), 0);
        ASSERT_EQ(::chown(tree.Path("a/y2").c_str(), 23456, 23456), 0);
        ASSERT_EQ(::chmod(tree.Path("a/z2").c_str(), 04644), 0);
        Click(form, "ScanToolButton");
        ASSERT_EQ(form.Files().Count(), 7);
        dialogs.confirmations.clear();
        dialogs.confirmationDetails.clear();
        dialogs.confirmAnswers = {ConfirmAnswer::Yes, answer};
        Click(form, "HardLinkToolButton");

        ASSERT_EQ(dialogs.confirmations.size(), 2u);
        EXPECT_TRUE(dialogs.confirmationDetails[0].contains(
            "2 checked files will be kept: each has another owner, group, permissions or ACL "
            "than its copy, or is set-user-ID or set-group-ID."))
            << qPrintable(dialogs.confirmationDetails[0]);
        EXPECT_EQ(dialogs.confirmations[1], "Link the files of other owners too?");
        const QString& details = dialogs.confirmationDetails[1];
        EXPECT_TRUE(details.startsWith("1 checked file and its copies belong to 12345 and 23456"))
            << qPrintable(details);
        EXPECT_TRUE(details.contains("1 set-user-ID or set-group-ID file is kept either way."))
            << qPrintable(details);

        const bool linked = answer == ConfirmAnswer::Yes;
        EXPECT_EQ(Inode("y1") == Inode("y2"), linked);
        EXPECT_NE(Inode("z1"), Inode("z2"));
        EXPECT_TRUE(Counts().endsWith(linked ? "1 stayed (see its tool tip)"
                                             : "2 stayed (see their tool tips)"))
            << qPrintable(Counts());
        for (int i = 0; i < form.Files().Count(); ++i) {
            const std::string& name = form.Files().File(i).name;
            if (name == "z2") {
                EXPECT_EQ(KeptTip(i), "Kept: set-user-ID");
            } else if (name == "y2") {
                EXPECT_EQ(KeptTip(i), "Kept: owned by another user");
            }
        }
    }
}

TEST_F(ReplaceLinksTest, ClonesOnAFileSystemThatCannotShareBlocksLeaveEveryRowWithTheReason) {
    ScanGroups();
    // The build's own file system; where it can clone, the tool's tests cover the clones.
    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    Click(form, "CloneToolButton");
    if (form.Files().Count() < 7) GTEST_SKIP() << "the build's file system clones";
    for (int i = 0; i < form.Files().Count(); ++i) {
        if (!form.Files().File(i).checked) continue;
        EXPECT_EQ(KeptTip(i), QStringLiteral("Kept: %1").arg(NoReflinksReason));
    }
    EXPECT_EQ(Counts(), "No file was replaced with clones; 4 stayed (see their tool tips)");
}

// The commands are off then; a caller of the handler itself is asked to select.
TEST_F(ReplaceLinksTest, WithNothingCheckedTheUserIsAskedToSelect) {
    ScanGroups();
    Find<QAction>(form, "UncheckAll1")->trigger();
    EXPECT_FALSE(Find<QWidget>(form, "HardLinkToolButton")->isEnabled());
    form.ReplaceWithHardLinks1Click();
    ASSERT_FALSE(dialogs.informations.empty());
    EXPECT_EQ(dialogs.informations.back(), "Please select some clone files to replace.");
    EXPECT_TRUE(dialogs.confirmations.empty());
}

}  // namespace
}  // namespace vz::test
