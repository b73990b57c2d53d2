/*
 * Runs the scan and remove tools on a small tree, then undoes the clean-up and compares bytes,
 * permissions, times and links with what was there before. The journal ties the steps together: a
 * clean-up writes its intents before it touches files and marks them done later, and the undo
 * works from that record. Tests therefore damage the journal, cut it short, or kill the remover to
 * see what the undo still does. The fixture points the state and data folders into the tree before
 * any tool starts, as the tools inherit them from the environment.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "removal/CheckedCopies.h"
#include "removal/CleanupJournal.h"
#include "removal/JournalRecord.h"
#include "removal/SetAside.h"
#include "support/TempTree.h"
#include "support/ToolRun.h"

namespace vz {
namespace {

using test::Exists;
using test::NamesIn;
using test::ReadText;
using test::TempTree;
using test::ToolRun;

// These are 14 bytes, the number the tests look for in the history and in journal lines.
constexpr const char* Content = "the same bytes";
const struct timespec OldTime = {1577882096, 789000000};  // 2020-01-01 12:34:56.789

struct stat StatOf(const std::string& path) {
    struct stat st = {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A kept copy a/keep and a checked copy b/copy, mode 0640 and an old time, with the journals
// and the trash in the tree.
class UndoTest : public ::testing::Test {
protected:
    UndoTest() {
        Set("XDG_STATE_HOME", tree.Path("state"), oldState_);
        Set("XDG_DATA_HOME", tree.Path("data"), oldData_);
        tree.Folder("a");
        tree.Folder("b");
        tree.File("a/keep", Content);
        tree.File("b/copy", Content);
        for (const char* name : {"a/keep", "b/copy"}) chmod(tree.Path(name).c_str(), 0640);
        // Only b/copy gets the old time. The kept copy has a recent one, so a restored file shows
        // the old time only if the undo set it from the journal.
        const struct timespec times[2] = {OldTime, OldTime};
        utimensat(AT_FDCWD, tree.Path("b/copy").c_str(), times, 0);
        // Read last, once mode and times are set, so that it describes the file as the clean-up
        // finds it.
        original = StatOf(tree.Path("b/copy"));
    }
    ~UndoTest() override {
        Restore("XDG_STATE_HOME", oldState_);
        Restore("XDG_DATA_HOME", oldData_);
    }

    ToolRun Tool(const std::vector<std::string>& args) {
        return test::RunProgram(VZ_REMOVE_TOOL, args);
    }

    // Scans a and b, b/copy checked, and acts on the list with `flags`.
    void CleanUp(const std::vector<std::string>& flags) {
        const ToolRun scan = test::RunProgram(VZ_SCAN_TOOL, {tree.Path("a"), tree.Path("b")});
        ASSERT_EQ(scan.exitCode, 0) << scan.err;
        test::WriteText(tree.Path("list"), scan.out);
        std::vector<std::string> args = flags;
        args.push_back(tree.Path("list"));
        const ToolRun removal = Tool(args);
        ASSERT_EQ(removal.exitCode, 0) << removal.out << removal.err;
    }

    // An undo writes a journal too, so those are passed over and the first other record listed is
    // taken. Without one the result is an empty string.
    std::string JournalPath() {  // of the last clean-up
        for (const JournalRecord& record : ListJournals(tree.Path("state/vevizodav")))
            if (record.what != "undo") return record.path;
        return "";
    }

    TempTree tree;
    struct stat original = {};

private:
    // Keeps the former value in `old`, which stays empty when the variable was not set. Restore
    // reads that as an order to unset it, which is not the same as setting it to an empty text.
    static void Set(const char* name, const std::string& value, std::optional<std::string>& old) {
        if (const char* was = std::getenv(name)) old = was;
        setenv(name, value.c_str(), 1);
    }
    static void Restore(const char* name, const std::optional<std::string>& old) {
        if (old)
            setenv(name, old->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> oldState_, oldData_;
};

struct UndoCase {
    const char* name;
    std::vector<std::string> flags;
    bool ownInodeBack;  // the very file comes back, not a copy of it
};

TEST_F(UndoTest, EachActIsUndoneWithBytesPermissionsAndTimesBack) {
    const std::vector<UndoCase> cases = {{"removal", {}, false},
                                         {"trash", {"--trash"}, true},
                                         {"hard link", {"--link", "hard"}, false}};
    // The cases share one tree: each starts from the file the undo before it put back, so a poor
    // restoration also disturbs the case after it.
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.name);
        CleanUp(c.flags);
        const ToolRun before = Tool({"--history"});
        EXPECT_NE(before.out.find("\t1 files\t14 bytes\tnot undone\n"), std::string::npos)
            << before.out;

        const ToolRun undo = Tool({"--undo"});
        EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
        EXPECT_NE(undo.out.find("1 files back, 0 left as they are"), std::string::npos) << undo.out;
        EXPECT_EQ(ReadText(tree.Path("b/copy")), Content);
        const struct stat back = StatOf(tree.Path("b/copy"));
        const struct stat kept = StatOf(tree.Path("a/keep"));
        EXPECT_EQ(back.st_mode & 07777, 0640u);
        EXPECT_EQ(back.st_mtim.tv_sec, OldTime.tv_sec);
        EXPECT_EQ(back.st_mtim.tv_nsec, OldTime.tv_nsec);
        // One link each and different inodes show two separate files again. After the hard link
        // case this means that the shared inode was split.
        EXPECT_EQ(back.st_nlink, 1u);
        EXPECT_EQ(kept.st_nlink, 1u);
        EXPECT_NE(back.st_ino, kept.st_ino);
        if (c.ownInodeBack) {
            // The trash keeps the file itself, so moving it back must bring the same inode; the
            // other two acts need a new file made from the kept copy.
            EXPECT_EQ(back.st_ino, original.st_ino);
        }
        EXPECT_EQ(NamesIn(tree.Path("data/Trash/files")), std::vector<std::string>{});
        EXPECT_EQ(NamesIn(tree.Path("data/Trash/info")), std::vector<std::string>{});
        EXPECT_EQ(NamesIn(tree.Path("b")), std::vector<std::string>{"copy"});

        const ToolRun after = Tool({"--history"});
        EXPECT_NE(after.out.find("\t1 files\t14 bytes\tundone by "), std::string::npos)
            << after.out;
        EXPECT_NE(after.out.find("\tundo of "), std::string::npos) << after.out;
        // The undo before it marked the clean-up as undone, so a second one finds no work and says
        // so with exit code 2.
        EXPECT_EQ(Tool({"--undo"}).exitCode, 2) << "nothing is left to undo";
        // The file put back may be a new inode, and the trash case compares with the inode it
        // started from.
        original = StatOf(tree.Path("b/copy"));
    }
}

TEST_F(UndoTest, APathTakenMeanwhileIsNeverOverwritten) {
    CleanUp({});
    test::WriteText(tree.Path("b/copy"), "new file");
    const ToolRun undo = Tool({"--undo"});
    // Exit code 1 says that the undo ran but left an entry as it was; 0 would mean that everything
    // came back.
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_NE(undo.out.find("left\t" + tree.Path("b/copy") + "\tthe path was taken again"),
              std::string::npos)
        << undo.out;
    EXPECT_EQ(ReadText(tree.Path("b/copy")), "new file");
}

TEST_F(UndoTest, AChangedKeptCopyIsNeverRestoredFrom) {
    CleanUp({});
    // With 14 bytes again, the size cannot give the change away and the content has to be compared
    // with the digest.
    test::WriteText(tree.Path("a/keep"), "other bytes!!!");  // the same size
    const ToolRun undo = Tool({"--undo"});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_NE(undo.out.find("no longer holds the bytes it held"), std::string::npos) << undo.out;
    EXPECT_EQ(NamesIn(tree.Path("b")), std::vector<std::string>{}) << "no file, no temporary";
}

// A hand-edited or damaged journal: each bad entry is refused, nothing is written elsewhere.
TEST_F(UndoTest, ADamagedJournalIsRefusedPerEntry) {
    struct Damage {
        const char* name;
        // Gets the whole journal text and returns the damaged one, so that a case can replace a
        // field, cut the end or add a line.
        std::function<std::string(std::string)> edit;
        const char* told;       // on standard output or standard error
        bool fileBack = false;  // the entry itself is whole
    };
    const std::string outside = tree.Path("c/evil");
    const std::vector<Damage> damages = {
        {"a path outside the folders",
         [&](std::string text) {
             const std::string copy = tree.Path("b/copy");
             // The tabs on both sides are part of the match, so a whole field is replaced and not
             // the beginning of a longer path. They account for the 2 added to the length.
             text.replace(text.find("\t" + copy + "\t"), copy.size() + 2, "\t" + outside + "\t");
             return text;
         },
         "is outside the folders the clean-up worked in"},
        {"a digest that does not match",
         [](std::string text) {
             // The digest follows the size field: "\t14\t" is 4 characters long, so this is its
             // first digit. Swapping 0 for 1, and anything else for 0, changes it in every case.
             const std::size_t at = text.find("\t14\t") + 4;
             text[at] = text[at] == '0' ? '1' : '0';
             return text;
         },
         "no longer holds the bytes it held"},
        {"a truncated line",
         [](std::string text) { return text.substr(0, text.rfind("\nintent") + 20); },
         "cut short (no end of line)"},
        {"a line cut short before others",
         [](std::string text) {
             const std::size_t at = text.rfind("\nintent") + 1;
             const std::size_t end = text.find('\n', at);
             const std::string intent = text.substr(at, end - at);
             // Drops the last field of the intent but ends the line properly and puts a whole line
             // after it, so the damage is not at the end of the text.
             return text.substr(0, at) + intent.substr(0, intent.rfind('\t')) + "\n" +
                    "done\t1\t\n";
         },
         "an intent needs 16 fields"},
        {"a copy outside the folders",
         [&](std::string text) {
             const std::string keep = tree.Path("a/keep");
             text.replace(text.find("\t" + keep + "\t"), keep.size() + 2,
                          "\t" + tree.Path("d/keep") + "\t");
             return text;
         },
         "its copy: its path"},
        {"a path with a .. step, its folder added",
         [&](std::string text) {
             const std::string copy = tree.Path("b/copy");
             // Its folder is added to the journal's list below, so the check against the listed
             // folders alone would let this path through; the .. step is what must be refused.
             const std::string sneaky = tree.Path("b/../c/evil");
             text.replace(text.find("\t" + copy + "\t"), copy.size() + 2, "\t" + sneaky + "\t");
             return text + "folder\t" + tree.Path("b/../c") + "\n";
         },
         "is not a plain absolute path"},
        {"an emptied folder outside the folders",
         [&](std::string text) {
             return text + "emptied-folder\t" + tree.Path("c/made") +
                    "\t493\t0\t0\t1.000000000\t1.000000000\n";
         },
         "is outside the folders the clean-up worked in", true},
    };
    tree.Folder("c");
    tree.Folder("d");
    // The right bytes lie at the false place, so only the place can be the reason for the refusal.
    tree.File("d/keep", Content);
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // Where the undo refused the entry, the file is still missing and has to be made again for
        // the next clean-up.
        if (!Exists(tree.Path("b/copy"))) tree.File("b/copy", Content);
        CleanUp({});
        const std::string journal = JournalPath();
        std::string text = ReadText(journal);
        // Everything from the first done line on is cut off, which leaves the intent as the last
        // line for the edits to work on.
        text = text.substr(0, text.find("done\t"));  // as a kill before the end leaves it
        test::WriteText(journal, d.edit(text));
        const ToolRun undo = Tool({"--undo"});
        EXPECT_EQ(undo.exitCode, 1);
        // Depending on the damage, the message belongs to one entry or to the journal as a whole,
        // so both streams are searched.
        EXPECT_NE((undo.out + undo.err).find(d.told), std::string::npos) << undo.out << undo.err;
        EXPECT_EQ(Exists(tree.Path("b/copy")), d.fileBack);
        EXPECT_EQ(NamesIn(tree.Path("c")), std::vector<std::string>{});
        // Taken away so that the next round's undo does not come upon this damaged journal.
        unlink(journal.c_str());
    }
}

// The recorded folder is a link to elsewhere now: nothing is written through it.
TEST_F(UndoTest, AFolderSwappedForALinkIsNotWrittenThrough) {
    CleanUp({});
    tree.Folder("c");
    // Works because the clean-up removed the only file in b; rmdir refuses a folder that is not
    // empty.
    ASSERT_EQ(rmdir(tree.Path("b").c_str()), 0);
    tree.Symlink(tree.Path("c"), "b");
    const ToolRun undo = Tool({"--undo"});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_NE(undo.out.find("left\t" + tree.Path("b/copy") + "\tits folder cannot be reached"),
              std::string::npos)
        << undo.out;
    EXPECT_EQ(NamesIn(tree.Path("c")), std::vector<std::string>{});
}

// Reads the journal at the first call that touches a checked file.
class JournalReadingOps : public RemovalOps {
public:
    // Holds a reference only, so the journal must outlive this object.
    explicit JournalReadingOps(const CleanupJournal& journal) : journal_(journal) {}
    int SetAside(const FolderHandle& folder, const std::string& name, const std::string& path,
                 std::string& asideName) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);  // groups of a batch go side by side
            // Reads once: later calls find the text already there, so it stays as it was before
            // the first file was touched.
            if (seen.empty()) seen = ReadText(journal_.Path());
        }
        // Goes on to the real operation, so the removal takes place as usual and can be checked
        // afterwards.
        return RemovalOps::SetAside(folder, name, path, asideName);
    }
    std::string seen;

private:
    const CleanupJournal& journal_;
    std::mutex mutex_;
};

TEST_F(UndoTest, TheJournalIsOnDiskBeforeTheFirstFileIsTouched) {
    CleanupJournal journal;
    ASSERT_EQ(journal.Open(tree.Path("state/vevizodav"), "remove"), 0) << journal.Error();
    EXPECT_EQ(StatOf(tree.Path("state/vevizodav")).st_mode & 07777, 0700u);
    JournalReadingOps ops(journal);
    LinkOps linking;
    ActRequest request;
    request.journal = &journal;
    const std::vector<GroupMember> group = {{tree.Path("a/keep"), false, {}},
                                            {tree.Path("b/copy"), true, {}}};
    const std::vector<ActResult> results = ActOnCheckedCopies(group, request, ops, linking);
    // Results stand in the order of the group's members, so index 1 is the checked copy.
    ASSERT_EQ(results[1].outcome, ActOutcome::Done) << results[1].reason;
    EXPECT_NE(ops.seen.find("intent\t1\tremove\t" + tree.Path("b/copy") + "\t"), std::string::npos)
        << ops.seen;
    // A done line here would mean that the journal claimed a removal that had not yet begun.
    EXPECT_EQ(ops.seen.find("done\t"), std::string::npos) << ops.seen;

    JournalRecord record;
    std::string error;
    ASSERT_TRUE(ReadJournal(journal.Path(), record, error)) << error;
    ASSERT_EQ(record.entries.size(), 1u);
    // Read again after the act: the same entry now carries its done mark, with the mode and the
    // nanoseconds an undo needs.
    EXPECT_TRUE(record.entries[0].done);
    EXPECT_EQ(record.entries[0].mode, 0640u);
    EXPECT_EQ(record.entries[0].modified.tv_nsec, OldTime.tv_nsec);
}

// A batch of groups syncs its journal once: every file of the batch is written as an intent
// before the first of them is touched, and each one done is marked so once the batch is over.
TEST_F(UndoTest, ABatchOfGroupsIsJournaledWholeBeforeItsFirstFileIsTouched) {
    constexpr int Groups = 40;
    std::vector<std::vector<GroupMember>> groups;
    for (int g = 0; g < Groups; ++g) {
        const std::string name = "f" + std::to_string(g);
        tree.File("a/" + name, "content " + name);
        tree.File("b/" + name, "content " + name);
        groups.push_back({{tree.Path("a/" + name), false, {}}, {tree.Path("b/" + name), true, {}}});
    }
    // Changed before the batch starts, so its group no longer holds two equal files. It gets an
    // intent like the others but is never marked done.
    test::WriteText(tree.Path("b/f7"), "content changed");  // kept: it differs now
    CleanupJournal journal;
    ASSERT_EQ(journal.Open(tree.Path("state/vevizodav"), "remove"), 0) << journal.Error();
    JournalReadingOps ops(journal);
    LinkOps linking;
    ActRequest request;
    request.journal = &journal;
    const std::vector<std::vector<ActResult>> results = ActOnGroups(groups, request, ops, linking);
    for (int g = 0; g < Groups; ++g) {
        const std::string path = tree.Path("b/f" + std::to_string(g));
        // Asked of all 40 paths, f7 included, since the text was taken at the first touch of the
        // batch.
        EXPECT_NE(ops.seen.find("\tremove\t" + path + "\t"), std::string::npos) << path;
        EXPECT_EQ(results[g][0].outcome, ActOutcome::NotChecked);
        EXPECT_EQ(results[g][1].outcome, g == 7 ? ActOutcome::Kept : ActOutcome::Done) << g;
        EXPECT_EQ(Exists(path), g == 7) << path;
    }
    EXPECT_EQ(ops.seen.find("done\t"), std::string::npos) << ops.seen;

    JournalRecord record;
    std::string error;
    ASSERT_TRUE(ReadJournal(journal.Path(), record, error)) << error;
    ASSERT_EQ(record.entries.size(), std::size_t{Groups});
    for (const JournalEntry& entry : record.entries)
        EXPECT_EQ(entry.done, entry.path != tree.Path("b/f7")) << entry.path;
}

TEST_F(UndoTest, AJournalFolderOfAnotherUserIsRefused) {
    // Only root may give a folder to another user, so anyone else skips the test.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    tree.Folder("theirs");
    ASSERT_EQ(chown(tree.Path("theirs").c_str(), 65534, 65534), 0);
    CleanupJournal journal;
    EXPECT_NE(journal.Open(tree.Path("theirs"), "remove"), 0);
    EXPECT_NE(journal.Error().find("belongs to another user"), std::string::npos);
}

// A removal killed between setting b/copy aside and unlinking it: the journal holds the intent
// alone, the file waits under its set-aside name. The very file goes back, nothing is left.
TEST_F(UndoTest, AFileLeftSetAsideByAKillGoesBackItself) {
    CleanupJournal journal;
    ASSERT_EQ(journal.Open(tree.Path("state/vevizodav"), "remove"), 0) << journal.Error();
    // The entry is filled in by hand as the remover would do it, because the real tool cannot be
    // stopped exactly between its two steps.
    JournalEntry e;
    e.path = tree.Path("b/copy");
    e.device = original.st_dev;
    e.inode = original.st_ino;
    e.keptPath = tree.Path("a/keep");
    const struct stat kept = StatOf(e.keptPath);
    e.keptDevice = kept.st_dev;
    e.keptInode = kept.st_ino;
    const int fd = open(e.keptPath.c_str(), O_RDONLY);
    // The digest depends on the journal's seed, so it has to be made with this one to match when
    // the undo checks it. The kept copy can stand for the removed one, as both hold the same
    // bytes.
    ASSERT_TRUE(DigestOfOpenFile(fd, journal.Seed(), e.digest, e.size));
    close(fd);
    e.mode = 0640;
    e.accessed = original.st_atim;
    e.modified = original.st_mtim;
    std::vector<JournalEntry> entries = {e};
    // The intent is written and no done mark follows, which is the state a kill leaves behind.
    ASSERT_TRUE(journal.Intend(entries, {tree.Path("a"), tree.Path("b")}));
    // None of the fields set above tells this name; the undo has to find the waiting file by
    // itself.
    const std::string aside = tree.Path("b/" + SetAsideName("copy", 0x89abcdef));
    ASSERT_EQ(rename(e.path.c_str(), aside.c_str()), 0);

    const ToolRun undo = Tool({"--undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    // The same inode shows that the file was renamed back and not copied from the kept one.
    EXPECT_EQ(StatOf(e.path).st_ino, original.st_ino);
    EXPECT_EQ(NamesIn(tree.Path("b")), std::vector<std::string>{"copy"});
}

// A folder in memory when there is one: 20,000 syncs of a disk would take the test minutes.
std::string FastTempFolder() {
    // /dev/shm counts only if it is there, is held in memory and can be written to; otherwise the
    // usual test folder is used, which is slower but gives the same result.
    struct statfs fs;
    if (statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC && access("/dev/shm", W_OK) == 0)
        return "/dev/shm/";
    return ::testing::TempDir();
}

// Runs vevizodav-remove on `list` and kills it once it has printed `lines` lines (or ended).
void KillRemovalAfter(const std::string& list, long lines) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child. Its standard output is a duplicate made
    // by the spawn action, and that one stays open.
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(VZ_REMOVE_TOOL), const_cast<char*>(list.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VZ_REMOVE_TOOL, &actions, nullptr, argv, ::environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // As long as the parent held the writing end too, read would never report the end of the
    // output, and a remover that finished early would leave the loop waiting.
    close(out[1]);
    char buffer[4096];
    for (long seen = 0; seen < lines;) {
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) break;
        // Counts line ends in whatever one read returned, so the kill may come somewhat after the
        // wanted line. With `lines` at 0 the loop does not run and the kill comes at once.
        seen += std::count(buffer, buffer + got, '\n');
    }
    kill(pid, SIGKILL);
    // Until this call the process id cannot be reused, so the kill above hits the right process
    // even if it had already ended. The reading end is closed last: closed sooner, it could end
    // the child by a broken pipe before the kill.
    waitpid(pid, nullptr, 0);
    close(out[0]);
}

// Removals of 10,000 files killed at random points leave journals the undo brings every file
// back from. Each of 1,000 groups keeps one copy of eleven.
TEST_F(UndoTest, AKilledRemovalIsUndoneWhole) {
    constexpr int Groups = 1000, PerGroup = 11;
    constexpr int Files = Groups * PerGroup, Removed = Groups * (PerGroup - 1);
    const TempTree fast(FastTempFolder());
    setenv("XDG_STATE_HOME", fast.Path("state").c_str(), 1);  // the fixture puts it back
    fast.Folder("many");
    const auto path = [&](int k) { return fast.Path("many/f" + std::to_string(k)); };
    // Eleven files in a row share a text: f0 to f10 hold "group 0", f11 to f21 hold "group 1".
    const auto content = [](int k) { return "group " + std::to_string(k / PerGroup); };
    for (int k = 0; k < Files; ++k) fast.File("many/f" + std::to_string(k), content(k));
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    for (int round = 0; round < 3; ++round) {
        // From 0 to 9,999, so a kill may come before the first line is read or close to the end.
        const long lines = static_cast<long>(random() % Removed);
        // The seed and the line count go into every failure message, since both differ from run to
        // run.
        SCOPED_TRACE("seed " + std::to_string(seed) + ", killed after " + std::to_string(lines) +
                     " lines");
        const ToolRun scan = test::RunProgram(VZ_SCAN_TOOL, {fast.Path("many")});
        ASSERT_EQ(scan.exitCode, 0) << scan.err;
        test::WriteText(fast.Path("list"), scan.out);
        KillRemovalAfter(fast.Path("list"), lines);

        const ToolRun undo = Tool({"--undo"});
        int back = 0;
        for (int k = 0; k < Files; ++k) {
            struct stat st;
            // A file counts only with its own bytes and a single link, so one put back as a link
            // to the kept copy would be missed in the sum.
            back += ReadText(path(k)) == content(k) && lstat(path(k).c_str(), &st) == 0 &&
                    st.st_nlink == 1;
        }

        // ASSERT ends the test here, because the next round needs the complete set of files to
        // start from.
        ASSERT_EQ(back, Files) << undo.out << undo.err;
        EXPECT_EQ(NamesIn(fast.Path("many")).size(), static_cast<std::size_t>(Files))
            << "no temporary is left";
    }
}

// b/deep/er/copy goes; b keeps a hidden file, so only b/deep/er and b/deep are left empty.
TEST_F(UndoTest, FoldersLeftEmptyGoAndComeBackBeforeTheirFiles) {
    tree.Folder("b/deep");
    tree.Folder("b/deep/er");
    ASSERT_EQ(rename(tree.Path("b/copy").c_str(), tree.Path("b/deep/er/copy").c_str()), 0);
    tree.File("b/.hidden", "");
    chmod(tree.Path("b/deep/er").c_str(), 0750);
    // Set after the file was moved in and the folders were made, as each new entry moves its
    // folder's modification time.
    const struct timespec times[2] = {OldTime, OldTime};
    for (const char* folder : {"b/deep/er", "b/deep"})
        utimensat(AT_FDCWD, tree.Path(folder).c_str(), times, 0);
    const ToolRun scan = test::RunProgram(VZ_SCAN_TOOL, {tree.Path("a"), tree.Path("b")});
    test::WriteText(tree.Path("list"), scan.out);

    const ToolRun dry = Tool({"--dry-run", "--prune-empty", tree.Path("list")});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    // The inner folder is named first: b/deep is empty only once b/deep/er is gone, and the dry
    // run must foresee that without removing anything.
    EXPECT_NE(dry.out.find("would remove folder\t" + tree.Path("b/deep/er") + "\n" +
                           "would remove folder\t" + tree.Path("b/deep") + "\n"),
              std::string::npos)
        << dry.out;
    // b still holds .hidden, so it must not be listed.
    EXPECT_EQ(dry.out.find("folder\t" + tree.Path("b") + "\n"), std::string::npos) << dry.out;
    EXPECT_TRUE(Exists(tree.Path("b/deep/er/copy")));

    const ToolRun removal = Tool({"--prune-empty", tree.Path("list")});
    EXPECT_EQ(removal.exitCode, 0) << removal.err;
    EXPECT_NE(removal.out.find("removed folder\t" + tree.Path("b/deep") + "\n"), std::string::npos)
        << removal.out;
    EXPECT_FALSE(Exists(tree.Path("b/deep")));
    EXPECT_EQ(NamesIn(tree.Path("b")), std::vector<std::string>{".hidden"});

    const ToolRun undo = Tool({"--undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    EXPECT_NE(undo.out.find("2 folders made again"), std::string::npos) << undo.out;
    EXPECT_EQ(ReadText(tree.Path("b/deep/er/copy")), Content);
    const struct stat er = StatOf(tree.Path("b/deep/er"));
    EXPECT_EQ(er.st_mode & 07777, 0750u);
    for (const char* folder : {"b/deep/er", "b/deep"}) {
        const struct stat st = StatOf(tree.Path(folder));
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
        // Putting the file back moves the time of its folder, so the old times are seen here only
        // if they are set after that.
        EXPECT_EQ(st.st_mtim.tv_sec, OldTime.tv_sec) << folder;
    }
}

// A journal of 10 days ago outlives a clean-up that keeps 30 days of them, not one that keeps 5;
// a number of days that is no whole number from 1 to 36500 is refused before anything is done.
TEST_F(UndoTest, JournalsOlderThanTheDaysKeptArePruned) {
    CleanUp({});
    const std::string old = JournalPath();
    const struct timespec tenDaysAgo = {time(nullptr) - 10 * 86400, 0};
    const struct timespec times[2] = {tenDaysAgo, tenDaysAgo};
    // Sets the journal's file time back ten days, which is what makes it old here; its text is not
    // changed.
    const auto age = [&] { ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), times, 0), 0); };
    age();
    // The first clean-up removed the copy, and the next one needs a checked file to act on.
    tree.File("b/copy", Content);
    CleanUp({"--keep-journals", "30"});
    EXPECT_TRUE(Exists(old));
    age();
    // This undoes the second clean-up and prunes as well: ten days is more than five, so the older
    // journal goes.
    EXPECT_EQ(Tool({"--undo", "--keep-journals", "5"}).exitCode, 0);
    EXPECT_FALSE(Exists(old));
    EXPECT_EQ(ListJournals(tree.Path("state/vevizodav")).size(), 2u) << "the last and its undo";

    // One below the range, one above it, a negative number, trailing text and an empty value.
    for (const char* days : {"0", "36501", "-3", "7x", ""}) {
        SCOPED_TRACE(days);
        const ToolRun refused = Tool({"--keep-journals", days, "--undo"});
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_NE(refused.err.find("--keep-journals needs a whole number of days"),
                  std::string::npos)
            << refused.err;
    }
    // Still two: a refused command must not have written an undo journal or pruned one.
    EXPECT_EQ(ListJournals(tree.Path("state/vevizodav")).size(), 2u);

    const std::string last = JournalPath();
    ASSERT_EQ(utimensat(AT_FDCWD, last.c_str(), times, 0), 0);
    // Passed to Open directly, past the check of the command line. A limit of 0 or less must not
    // be taken as "older than now", which would prune this journal of ten days ago.
    for (const int days : {0, -1}) {
        CleanupJournal journal;
        ASSERT_EQ(journal.Open(tree.Path("state/vevizodav"), "remove", days), 0);
        journal.DiscardWhenEmpty();
        EXPECT_TRUE(Exists(last)) << days << " days, as a hand-edited setting may say";
    }
}

// A link leaves every path: no folder is left empty.
TEST_F(UndoTest, ALinkRemovesNoFolder) {
    // The moved file is all that b/deep holds, so a link act that counted as a removal would make
    // the folder look empty to --prune-empty.
    tree.Folder("b/deep");
    ASSERT_EQ(rename(tree.Path("b/copy").c_str(), tree.Path("b/deep/copy").c_str()), 0);
    CleanUp({"--link", "hard", "--prune-empty"});
    EXPECT_TRUE(Exists(tree.Path("b/deep/copy")));
}

}  // namespace
}  // namespace vz
