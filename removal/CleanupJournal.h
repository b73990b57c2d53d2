#pragma once
// A clean-up's journal: before a file is touched, what is about to be done with it, synced to
// disk; after, what was done. A crash or a kill mid-way leaves a journal that says exactly
// which files may have gone, and from which copy each can be put back.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "checksum/DigestTypes.h"
#include "platform/FolderHandle.h"
#include "removal/CopyAct.h"

namespace vz {

constexpr int JournalVersion = 1;
constexpr int JournalDaysKept = 90;  // older journals are pruned when a new one is started

// $XDG_STATE_HOME/vevizodav when that is absolute, else ~/.local/state/vevizodav.
std::string JournalFolder();

// What one checked file was before the act, and the copy it can be put back from.
struct JournalEntry {
    long number = 0;  // the entry's place in its journal, from 1
    CopyAct act = CopyAct::Remove;
    std::string path;
    dev_t device = 0;  // the file's own identity
    ino_t inode = 0;
    std::string keptPath;
    dev_t keptDevice = 0;
    ino_t keptInode = 0;
    std::int64_t size = 0;
    ContentHash digest;  // of the kept copy's bytes, which the file's were proven equal to
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;  // permission bits
    struct timespec accessed = {}, modified = {};
    bool done = false;       // the act was reported done
    std::string trashEntry;  // where a trashed file went: <trash>/files/<name>
};

// A folder a clean-up left empty and removed, as it was just before.
struct JournalFolderEntry {
    std::string path;
    mode_t mode = 0;  // permission bits
    uid_t owner = 0;
    gid_t group = 0;
    struct timespec accessed = {}, modified = {};
};

const char* ActWord(CopyAct act);  // remove, trash, link, clone
bool ActFromWord(const std::string& word, CopyAct& act);

// XXH3-128 under the journal's seed, of everything `fd` reads from its start; false on a
// failed read. Given the size the file was seen with, a read that reaches it short of the bytes
// asked for has met the end: no further read is spent to hear so.
bool DigestOfOpenFile(int fd, std::uint64_t seed, ContentHash& digest, std::int64_t& size,
                      std::int64_t seenSize = -1);
std::string HashText(const ContentHash& hash);
bool HashFromText(const std::string& text, ContentHash& hash);

// One journal being written. Each line is a row of fields escaped as the lists escape
// paths, so no name can break a line.
class CleanupJournal {
public:
    // Opens a new journal in `folder` (made 0700 when missing; refused when another user owns
    // it), its header synced; `what` is the clean-up's act word or "undo". Journals older
    // than `daysKept` there are pruned (below one day, as hand-edited settings may say: the
    // default, never every journal).
    int Open(const std::string& folder, const std::string& what, int daysKept = JournalDaysKept);
    bool IsOpen() const { return fd_.IsOpen(); }
    const std::string& Id() const { return id_; }
    const std::string& Path() const { return path_; }
    std::uint64_t Seed() const { return seed_; }
    const std::string& Error() const { return error_; }

    // Writes the checked members of a group as intents and, with `sync`, syncs them: false
    // when that failed, and then nothing may be touched. Fills each entry's number. Intents
    // written unsynced wait for Sync() before any of their files is touched.
    bool Intend(std::vector<JournalEntry>& entries, const std::vector<std::string>& folders,
                bool sync = true);
    // The outcome of entries written by Intend, synced when `sync`: a done line lost in a
    // crash leaves an intent the undo still knows what to do with.
    bool Completed(const std::vector<JournalEntry>& done, bool sync = true);
    bool Sync();  // everything written so far on the disk
    // A folder about to be removed, synced.
    bool EmptiedFolder(const JournalFolderEntry& folder);
    bool WriteFields(const std::vector<std::string>& fields, bool sync);
    // A journal no file was written to goes again, so the history lists only clean-ups.
    void DiscardWhenEmpty();

private:
    UniqueFd fd_;
    std::string id_, path_, error_;
    std::uint64_t seed_ = 0;
    long next_ = 1;
};

// Lines of text for a journal file: each field escaped, TABs between, a newline at the end.
std::string JournalLine(const std::vector<std::string>& fields);

}  // namespace vz
