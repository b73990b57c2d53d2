/*
 * Takes back a recorded clean-up: folders that were removed are made again, then each file returns
 * to its path, and the result goes into a report and into the undo's own journal. A file comes
 * back by a rename where the original still exists, in the trash or under a set-aside name, and
 * otherwise as a checked copy of the duplicate that stayed. Paths from the record are held against
 * the record's folders before anything is opened. Helpers report through a string: empty means
 * done, otherwise it is the reason shown to the user. Folder times come last, because putting
 * files back changes them.
 */
#include "removal/UndoCleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "platform/UserPaths.h"
#include "removal/SetAside.h"
#include "removal/Trash.h"

namespace vz {

namespace {

bool SameFile(const struct stat& st, dev_t device, ino_t inode) {
    return st.st_dev == device && st.st_ino == inode;
}

// Its identity, size and time as recorded: an inode number alone may have been given anew.
bool Untouched(const struct stat& st, const JournalEntry& e) {
    // A rename changes none of these values, so the test still holds for a file that went to the
    // trash or to a set-aside name.
    return SameFile(st, e.device, e.inode) && st.st_size == e.size &&
           st.st_mtim.tv_sec == e.modified.tv_sec && st.st_mtim.tv_nsec == e.modified.tv_nsec;
}

// "/a/b" gives "/a". "/a" gives "/", since cutting at slash 0 would leave an empty string, and a
// path without a slash gives "/" as well.
std::string ParentPath(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string Errno(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// The recorded permission bits, owner and times, on the file open as `fd`.
int ApplyRecorded(int fd, const JournalEntry& e) {
    // Owner first, then mode: a change of owner can clear the set-user-ID and set-group-ID bits,
    // which fchmod then puts back. Without root the owner is left as it is, since an ordinary user
    // cannot give files away. The times need the content to be written already, as a later write
    // would move the modification time again.
    if (::geteuid() == 0 && ::fchown(fd, e.owner, e.group) != 0) return errno;
    if (::fchmod(fd, e.mode) != 0) return errno;
    const struct timespec times[2] = {e.accessed, e.modified};
    if (::futimens(fd, times) != 0) return errno;
    return 0;
}

// Copies the kept copy into `out`, hashing what is written: empty when the bytes written are
// the ones the journal recorded.
std::string CopyKept(const JournalEntry& e, std::uint64_t seed, int out) {
    const ParentFolder kept = OpenParentFolder(e.keptPath);
    UniqueFd in;
    if (kept.error != 0 || kept.folder.OpenForReading(kept.name, in) != 0)
        return "the copy that stays, " + e.keptPath + ", cannot be read";
    struct stat st;
    // A different size already proves the copy changed, so it is turned down before any byte is
    // read or written.
    if (::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != e.size)
        return "the copy that stays, " + e.keptPath + ", changed since the clean-up";
    XXH3_state_t* state = XXH3_createState();
    XXH3_128bits_reset_withSeed(state, seed);
    // No larger than the file: a megabyte made and cleared for each of many small files
    // took longer than copying them.
    std::vector<char> buffer(
        static_cast<std::size_t>(std::clamp<std::int64_t>(e.size, 1, 1 << 20)));
    // Offset of the next read and, at the end, the count of bytes copied. A file of 3,000,000
    // bytes takes reads of 1,048,576, 1,048,576 and 902,848 bytes, then one that returns 0 and
    // ends the loop.
    std::int64_t at = 0;
    std::string problem;
    for (;;) {
        const ssize_t got = ::pread(in.Get(), buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            problem = Errno("the copy that stays, " + e.keptPath + ", cannot be read", errno);
        if (got <= 0) break;
        // The hash takes the same buffer that is written below, so it vouches for the bytes that
        // went into the new file without reading them a second time.
        XXH3_128bits_update(state, buffer.data(), static_cast<std::size_t>(got));
        // A write may take only part of the buffer: if 1,000 of 4,096 bytes go out, the next round
        // starts at byte 1,000. An interrupted write leaves the position alone and is tried again.
        for (ssize_t put = 0; put < got && problem.empty();) {
            const ssize_t wrote =
                ::write(out, buffer.data() + put, static_cast<std::size_t>(got - put));
            if (wrote < 0 && errno != EINTR) problem = Errno("the file cannot be written", errno);
            if (wrote > 0) put += wrote;
        }
        if (!problem.empty()) break;
        at += got;
    }
    const XXH128_hash_t hash = XXH3_128bits_digest(state);
    XXH3_freeState(state);
    if (!problem.empty()) return problem;
    // The count is compared too, since the file may have grown or shrunk after its size was looked
    // at. The caller must throw the output away on any reason returned here, as bytes are already
    // in it by then.
    if (at != e.size || hash.low64 != e.digest.low || hash.high64 != e.digest.high)
        return "the copy that stays, " + e.keptPath + ", no longer holds the bytes it held";
    return "";
}

// Writes the file anew under a temporary name in its folder, then renames it into place:
// never over anything, or over the very link `replacing` names.
std::string CopyBack(const ParentFolder& parent, const JournalEntry& e, std::uint64_t seed,
                     const struct stat* replacing) {
    char temp[48];
    // The temporary file sits in the target's own folder so that the final rename stays on one
    // file system.
    std::snprintf(temp, sizeof temp, ".vz-undo-%08" PRIx32, FreshNonce());
    UniqueFd out;
    // Mode 0600 keeps other users out while the content is incomplete; the recorded mode is set
    // once the bytes have been verified.
    if (const int error = parent.folder.CreateNewFile(temp, 0600, out))
        return Errno("its folder cannot be written", error);
    std::string problem = CopyKept(e, seed, out.Get());
    if (problem.empty()) {
        if (const int error = ApplyRecorded(out.Get(), e))
            problem = Errno("its owner, permissions or times cannot be set", error);
        else if (::fsync(out.Get()) != 0)
            problem = Errno("the file cannot be written", errno);
    }
    out.Reset();
    if (problem.empty() && replacing != nullptr) {
        struct stat now;
        // Copying can take long, so the name is looked at again: it must still lead to the link
        // the caller saw, because a plain rename replaces whatever is there.
        if (parent.folder.Stat(parent.name, now) != 0 ||
            !SameFile(now, replacing->st_dev, replacing->st_ino))
            problem = "the path was taken again meanwhile";
        else if (::renameat(parent.folder.Fd(), temp, parent.folder.Fd(), parent.name.c_str()) != 0)
            problem = Errno("it cannot be renamed into place", errno);
        else
            return "";
    } else if (problem.empty()) {
        // The path was free when the caller looked. A file that appeared there since makes this
        // fail with EEXIST and is kept.
        const int error = parent.folder.MoveNoReplace(temp, parent.folder, parent.name);
        if (error == 0) return "";
        problem = error == EEXIST ? "the path was taken again meanwhile"
                                  : Errno("it cannot be renamed into place", error);
    }
    // Only failures get here; after a successful rename the temporary name is gone and the
    // function has already returned.
    parent.folder.Unlink(temp);
    return problem;
}

// Empty when the trashed file itself went back to its path.
std::string FromTrash(const ParentFolder& parent, const JournalEntry& e) {
    const std::size_t slash = e.trashEntry.find_last_of('/');
    // The entry must look like TRASH/files/NAME. For "/t/files/a" the last slash is at 8, the
    // seven characters from 2 are "/files/", the trash is "/t" and the name "a". The length test
    // comes first because with a slash before position 6 the subtraction would wrap around.
    if (slash == std::string::npos || ParentPath(e.trashEntry).size() < 6 ||
        e.trashEntry.compare(slash - 6, 7, "/files/") != 0)
        return "its trash entry is not in a trash";
    TrashFolder trash;
    trash.path = e.trashEntry.substr(0, slash - 6);
    const std::string name = e.trashEntry.substr(slash + 1);
    if (OpenFolderNoFollow(trash.path + "/files", trash.files) != 0 ||
        OpenFolderNoFollow(trash.path + "/info", trash.info) != 0)
        return "its trash cannot be opened";
    struct stat st;
    if (trash.files.Stat(name, st) != 0) return "it is no longer in the trash";
    // The trash may have been emptied and the name used again for another file, so the name alone
    // proves nothing.
    if (!Untouched(st, e)) return "the file in the trash is not the one trashed";
    const int error = PutBackFromTrash(trash, name, parent.folder, parent.name);
    if (error == EEXIST) return "the path was taken again meanwhile";
    if (error != 0) return Errno("it cannot be moved back", error);
    return "";
}

// For a reflinked file the path still holds a file with the content, so no bytes are copied and
// only owner, mode and times are set. Check and change go through one descriptor, so both concern
// the same file even if the path is renamed meanwhile.
std::string GiveBackMetadata(const ParentFolder& parent, const JournalEntry& e) {
    UniqueFd fd;
    struct stat st;
    if (parent.folder.OpenForReading(parent.name, fd) != 0 || ::fstat(fd.Get(), &st) != 0 ||
        !S_ISREG(st.st_mode) || st.st_size != e.size)
        return "the path holds another file now";
    if (const int error = ApplyRecorded(fd.Get(), e))
        return Errno("its owner, permissions or times cannot be set", error);
    return "";
}

// The set-aside names in each folder looked in, by the identity of the file each holds.
using SetAsideNames = std::map<std::pair<dev_t, ino_t>, std::string>;
using SetAsideFolders = std::map<std::string, SetAsideNames>;

const SetAsideNames& SetAsideNamesIn(const ParentFolder& parent, const std::string& path,
                                     SetAsideFolders& folders) {
    // The folder gets its place in the map before it is read, so a folder that cannot be listed
    // stays there as an empty set and is not tried again for its other files.
    const auto [at, added] = folders.try_emplace(ParentPath(path));
    if (!added) return at->second;
    // Opening "." gives a separate descriptor with its own read position. The directory stream
    // takes it over and closes it, which must not happen to the one `parent` holds.
    const int fd = ::openat(parent.folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) {
        // When fdopendir fails it has not taken the descriptor, so it is closed here.
        if (fd >= 0) ::close(fd);
        return at->second;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st;
        if (name[0] == '.' && name.find(".vevizodav-") != std::string::npos &&
            parent.folder.Stat(name, st) == 0 && S_ISREG(st.st_mode))
            at->second.emplace(std::make_pair(st.st_dev, st.st_ino), name);
    }
    ::closedir(dir);
    return at->second;
}

// A removal killed between setting the file aside and unlinking it left the very file under
// its set-aside name: empty when it went back to its path, else why not.
std::optional<std::string> FromSetAside(const ParentFolder& parent, const JournalEntry& e,
                                        SetAsideFolders& folders) {
    const SetAsideNames& names = SetAsideNamesIn(parent, e.path, folders);
    const auto found = names.find(std::make_pair(e.device, e.inode));
    if (found == names.end()) return std::nullopt;
    const std::string& aside = found->second;
    // The last eight characters are read as a hex nonce and the whole name is built again from it.
    // Only a match shows that the file was set aside from this very name. The marker searched for
    // in the listing is longer than eight characters, so the subtraction cannot go below zero.
    const std::uint32_t nonce = static_cast<std::uint32_t>(
        std::strtoul(aside.substr(aside.size() - 8).c_str(), nullptr, 16));
    struct stat st;
    if (aside != SetAsideName(parent.name, nonce) || parent.folder.Stat(aside, st) != 0 ||
        !Untouched(st, e))
        return std::nullopt;
    const int error = parent.folder.MoveNoReplace(aside, parent.folder, parent.name);
    if (error == EEXIST) return std::string("the path was taken again meanwhile");
    if (error != 0) return std::nullopt;  // copied back from the copy that stays instead
    return std::string();
}

// Empty when the entry's file is back.
std::string UndoEntry(const JournalEntry& e, const JournalRecord& record,
                      SetAsideFolders& setAside) {
    // Both paths come from the journal, so they are checked before the file system is touched
    // through them.
    if (std::string outside = OutsideFolders(e.path, record.folders); !outside.empty())
        return outside;
    if (!e.keptPath.empty())
        if (std::string outside = OutsideFolders(e.keptPath, record.folders); !outside.empty())
            return "its copy: " + outside;
    const ParentFolder parent = OpenParentFolder(e.path);
    if (parent.error != 0) return Errno("its folder cannot be reached", parent.error);
    struct stat now;
    const int statError = parent.folder.Stat(parent.name, now);
    // ENOENT is the normal case here, the path being free since the removal; other errors leave
    // unknown what is there.
    if (statError != 0 && statError != ENOENT)
        return Errno("its path cannot be looked at", statError);
    const bool taken = statError == 0;
    // The recorded file is still at its path. For a removal, a hard link or a move to the trash
    // there is nothing to take back, while a reflinked file still gets its metadata.
    if (taken && Untouched(now, e))
        return e.act == CopyAct::Reflink ? GiveBackMetadata(parent, e) : "it was never touched";
    if (e.act == CopyAct::Reflink) return GiveBackMetadata(parent, e);
    if (e.act == CopyAct::HardLink) {
        // After hard linking, the path should name the same inode as the copy that stayed. The
        // file is written as a new one and renamed over that link; writing through the link would
        // change the kept copy too. When the path is free, the copy goes there without replacing
        // anything.
        if (taken && !SameFile(now, e.keptDevice, e.keptInode))
            return "the path was taken again meanwhile";
        return CopyBack(parent, e, record.seed, taken ? &now : nullptr);
    }
    if (taken) return "the path was taken again meanwhile";
    // No value means that no usable set-aside file was found, and the work goes on to the copy; a
    // value, empty or not, is the final answer.
    if (e.act == CopyAct::Remove)
        if (const std::optional<std::string> aside = FromSetAside(parent, e, setAside))
            return *aside;
    if (e.act == CopyAct::Trash && !e.trashEntry.empty()) {
        std::string fromTrash = FromTrash(parent, e);
        // With a kept copy recorded, a failure in the trash is not final and the copy below is
        // tried. Without one, the trash's reason is the answer.
        if (fromTrash.empty() || e.keptPath.empty()) return fromTrash;
    }
    if (e.keptPath.empty()) return "no copy of it stayed to put it back from";
    return CopyBack(parent, e, record.seed, nullptr);
}

// Empty when the folder was made anew with its recorded owner and permission bits; its times
// are given back once the files are in it again.
std::string MakeFolderAgain(const JournalFolderEntry& f, const JournalRecord& record,
                            bool& standing) {
    // Wider than the check for files: a removed folder may be one the clean-up worked in or a
    // parent of one.
    if (std::string outside = OutsideFolderChains(f.path, record.folders); !outside.empty())
        return outside;
    const ParentFolder parent = OpenParentFolder(f.path);
    if (parent.error != 0) return Errno("its folder cannot be reached", parent.error);
    // Private at first; the recorded mode follows once the owner is set. Setting it with fchmod
    // also keeps the umask from taking bits away.
    const int error = parent.folder.MakeFolder(parent.name, 0700);
    struct stat st;
    // Made again meanwhile, or never removed (it filled between the look and the rmdir).
    standing = error == EEXIST && parent.folder.Stat(parent.name, st) == 0 && S_ISDIR(st.st_mode);
    if (standing) return "";
    if (error == EEXIST) return "the path was taken again meanwhile";
    if (error != 0) return Errno("it cannot be made", error);
    FolderHandle made;
    if (parent.folder.OpenFolder(parent.name, made) != 0) return "it cannot be opened once made";
    if (::geteuid() == 0 && ::fchown(made.Fd(), f.owner, f.group) != 0)
        return Errno("its owner cannot be set", errno);
    if (::fchmod(made.Fd(), f.mode) != 0) return Errno("its permissions cannot be set", errno);
    return "";
}

// Best effort: a folder that cannot be opened keeps its new times, and the report does not mention
// it.
void GiveBackFolderTimes(const JournalFolderEntry& f) {
    const ParentFolder parent = OpenParentFolder(f.path);
    FolderHandle folder;
    if (parent.error != 0 || parent.folder.OpenFolder(parent.name, folder) != 0) return;
    const struct timespec times[2] = {f.accessed, f.modified};
    ::futimens(folder.Fd(), times);
}

void MarkUndone(const JournalRecord& record, const std::string& undoId) {
    UniqueFd fd(::open(record.path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen()) return;
    // The line is appended in a single write and flushed only when it went out whole. A failure is
    // not reported, and the files put back stay where they are.
    const std::string line = JournalLine({"undone", std::to_string(std::time(nullptr)), undoId});
    if (::write(fd.Get(), line.data(), line.size()) == static_cast<ssize_t>(line.size()))
        ::fdatasync(fd.Get());
}

}  // namespace

std::string OutsideFolders(const std::string& path, const std::vector<std::string>& folders) {
    // The spelling is checked because the folder test below compares text: "/p/../q/a" must not
    // pass by how it begins. The endings "/." and "/.." need their own tests, as the searches look
    // for a slash after the dots.
    const bool spelt =
        !path.empty() && path[0] == '/' && path.back() != '/' &&
        path.find("//") == std::string::npos && path.find("/./") == std::string::npos &&
        path.find("/../") == std::string::npos && path.substr(path.find_last_of('/')) != "/." &&
        path.substr(path.find_last_of('/')) != "/..";
    if (!spelt) return "its path " + path + " is not a plain absolute path";
    // The parent must equal a listed folder exactly. With "/p" listed, "/p/a.txt" passes and
    // "/p/sub/a.txt" does not.
    if (std::find(folders.begin(), folders.end(), ParentPath(path)) == folders.end())
        return "its path " + path + " is outside the folders the clean-up worked in";
    return "";
}

std::string OutsideFolderChains(const std::string& path, const std::vector<std::string>& folders) {
    // Borrows the spelling test: with "/x" added, the parent is `path` itself, which is the only
    // folder given, so a well-spelt path passes. "/a/" turns into "/a//x" and fails.
    const std::string spelling = OutsideFolders(path + "/x", {path});
    if (!spelling.empty() || path == "/")
        return "its path " + path + " is not a plain absolute path";
    for (const std::string& folder : folders)
        if (folder == path || folder.compare(0, path.size() + 1, path + "/") == 0) return "";
    return "its path " + path + " is outside the folders the clean-up worked in";
}

UndoReport UndoCleanup(const JournalRecord& record, CleanupJournal& undoJournal) {
    UndoReport report;
    undoJournal.WriteFields({"undo-of", record.id}, true);
    // Outermost first: they went innermost first.
    std::vector<const JournalFolderEntry*> madeAgain;
    for (auto f = record.emptiedFolders.rbegin(); f != record.emptiedFolders.rend(); ++f) {
        bool standing = false;
        const std::string why = MakeFolderAgain(*f, record, standing);
        // A folder that already stands is neither counted as made nor reported as left, and its
        // times are not changed later.
        if (standing) continue;
        if (why.empty()) {
            ++report.foldersBack;
            madeAgain.push_back(&*f);
            undoJournal.WriteFields({"folder-back", f->path}, false);
        } else {
            report.left.emplace_back(f->path, why);
            undoJournal.WriteFields({"left", "folder", f->path, why}, false);
        }
    }
    // Shared by all entries, so a folder that lost many files is searched for set-aside names
    // once.
    SetAsideFolders setAside;
    for (const JournalEntry& e : record.entries) {
        // One entry's failure does not stop the others; it is noted with its reason and the loop
        // goes on.
        const std::string why = UndoEntry(e, record, setAside);
        if (why.empty()) {
            ++report.restored;
            report.restoredPaths.push_back(e.path);
            undoJournal.WriteFields({"restored", std::to_string(e.number), e.path}, false);
        } else {
            report.left.emplace_back(e.path, why);
            undoJournal.WriteFields({"left", std::to_string(e.number), e.path, why}, false);
        }
    }
    // Each file or subfolder put into a folder sets that folder's modification time to now, so
    // this has to wait until both loops are done.
    for (const JournalFolderEntry* f : madeAgain) GiveBackFolderTimes(*f);
    undoJournal.WriteFields({"end"}, true);
    // Done after the undo's journal has its "end" line, and also when some entries were left.
    MarkUndone(record, undoJournal.Id());
    return report;
}

const JournalRecord* ChooseCleanup(const std::vector<JournalRecord>& records,
                                   const std::string& id) {
    // The first match wins, so without an id the records must come newest first. Undo runs and
    // clean-ups already undone are then passed over. A given id is matched alone, so the record
    // returned may carry an error or be undone already. The pointer leads into `records` and lasts
    // only as long as that vector is unchanged.
    for (const JournalRecord& record : records) {
        if (!id.empty() && record.id == id) return &record;
        // A newer journal that cannot be read stops an undo: it is not the last clean-up.
        if (id.empty() &&
            (!record.error.empty() || (record.what != "undo" && record.undoneBy.empty())))
            return &record;
    }
    return nullptr;
}

}  // namespace vz
