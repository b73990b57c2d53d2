#include "removal/VerifiedLink.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/FileAttributes.h"
#include "platform/StackedViews.h"
#include "removal/LinkAccess.h"

namespace vz {

namespace {

constexpr const char* AcrossFileSystems = "it and the unchecked copy are on different file systems";
constexpr const char* AlreadyOneFile =
    "it is already the same file as the unchecked copy: nothing to do";

ActResult Kept(std::string reason) {
    return {ActOutcome::Kept, std::move(reason), 0};
}

std::string ReasonOf(const ReachedFile& file) {
    return RemovalReason(file.Result(), file.Error());
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A link or a rename moves a file's change time on; the rest says it is the file reached.
bool SameFileUnchanged(const struct stat& a, const struct stat& b) {
    return SameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::string Differs(const ReachedFile& copy) {
    return "the unchecked copy " + copy.Path() + " now differs from it";
}

// Why the checked `file` cannot come to share `copy`, by what both were when reached.
std::string Refusal(const ReachedFile& copy, const ReachedFile& file) {
    if (SameFile(copy.Stat(), file.Stat())) return AlreadyOneFile;
    if (copy.Stat().st_dev != file.Stat().st_dev) return AcrossFileSystems;
    if (copy.Stat().st_size != file.Stat().st_size) return Differs(copy);
    if (OneFileSeenTwice(copy.Path(), copy.Stat(), file.Path(), file.Stat()))
        return "the unchecked copy is this very file";
    return "";
}

std::string MakeFailure(CopyAct act, int error) {
    if (error == EXDEV) return AcrossFileSystems;
    if (act == CopyAct::Reflink && CannotReflink(error)) return NoReflinksReason;
    if (error == EMLINK) return "the unchecked copy has as many links as its file system allows";
    return std::strerror(error);
}

bool Compare(int checked, int other, const ReachedFile& file, const ReachedFile& copy,
             VerifyProgress* progress) {
    if (progress != nullptr) progress->Started(file.Path(), copy.Path(), file.Stat().st_size);
    const bool same = SameBytes(checked, other, file.Stat().st_size, progress);
    if (progress != nullptr) progress->Ended();
    return same;
}

// The temporary name of the new link or clone, beside the checked file; whatever it holds
// when this ends is deleted, unless it was let go.
class NewName {
public:
    explicit NewName(const FolderHandle& folder) : folder_(folder) {}
    ~NewName() {
        if (!name.empty()) folder_.Unlink(name);
    }
    NewName(const NewName&) = delete;
    NewName& operator=(const NewName&) = delete;

    std::string LetGo() { return std::exchange(name, std::string()); }

    std::string name;

private:
    const FolderHandle& folder_;
};

// The checked file, swapped out of its name, goes back in; the new file, back under the
// temporary name, is then deleted with it.
ActResult SwapBack(const ReachedFile& file, NewName& made, const std::string& reason) {
    if (ExchangeEntries(file.Folder(), made.name, file.Name()) == 0) return Kept(reason);
    const std::string folder = file.Path().substr(0, file.Path().find_last_of('/') + 1);
    return Kept(reason + "; it was left as " + folder + made.LetGo());
}

ActResult SwapIn(const ReachedFile& file, NewName& made, LinkOps& ops) {
    if (const int error = ops.Exchange(file.Folder(), made.name, file.Name(), file.Path()))
        return Kept(std::strerror(error));
    struct stat old;
    if (file.Folder().Stat(made.name, old) != 0 || !SameFileUnchanged(old, file.Stat()))
        return SwapBack(file, made, "it changed while it was compared");
    // Another name of the checked file keeps its blocks.
    const std::int64_t freed = old.st_nlink == 1 ? static_cast<std::int64_t>(old.st_size) : 0;
    if (const int error = ops.Unlink(file.Folder(), made.name, file.Path()))
        return SwapBack(file, made, std::strerror(error));
    made.LetGo();
    return {ActOutcome::Done, "", freed};
}

// Made under the temporary name and opened again there; "" when it is what was meant. A
// clone stays open for writing in `reflink`.
std::string MakeNew(const UniqueFd& source, const ReachedFile& copy, const ReachedFile& file,
                    const ActRequest& request, LinkOps& ops, NewName& made, UniqueFd& madeFd,
                    UniqueFd& reflink) {
    if (request.act != CopyAct::Reflink) {
        if (const int error = ops.MakeLink(copy.Folder(), copy.Name(), file.Folder(), file.Name(),
                                           file.Path(), made.name))
            return MakeFailure(request.act, error);
    } else if (const int error = ops.MakeReflink(source.Get(), file.Folder(), file.Name(),
                                                 file.Path(), made.name, reflink)) {
        return MakeFailure(request.act, error);
    }
    if (const int error = ops.OpenForReading(file.Folder(), made.name, madeFd))
        return std::strerror(error);
    struct stat now, expected = copy.Stat();
    if (reflink.IsOpen()) {
        if (const int error = StatOpenFile(reflink.Get(), expected)) return std::strerror(error);
    }
    if (StatOpenFile(madeFd.Get(), now) != 0 || !SameFileUnchanged(now, expected))
        return Differs(copy);
    return "";
}

std::string AttributeFailure(const std::string& name, int error) {
    const std::string what = name.empty()                 ? "its extended attributes cannot be read"
                             : name == AccessAclAttribute ? "its ACL cannot be given to the clone"
                                                          : "its extended attribute " + name +
                                                                " cannot be given to the clone";
    return what + ": " + std::strerror(error);
}

// After the comparison, which reads the clone and so would move its access time on.
std::string KeepMetadata(const UniqueFd& reflink, const UniqueFd& checked, const ReachedFile& file,
                         LinkOps& ops) {
    if (!reflink.IsOpen()) return "";
    if (const int error = ops.KeepMetadata(reflink.Get(), file.Stat(), file.Path()))
        return std::string("its owner, permissions and times cannot be given to the clone: ") +
               std::strerror(error);
    std::string failed;
    if (const int error = ops.KeepAttributes(checked.Get(), reflink.Get(), file.Path(), failed))
        return AttributeFailure(failed, error);
    return "";
}

// Why the checked file, open as `checked`, may not become a hard link to the open `copy`.
std::string AccessRefusal(const UniqueFd& copy, const UniqueFd& checked, bool anyOwner) {
    FileAccess copyAccess, checkedAccess;
    if (const int error = ReadFileAccess(checked.Get(), checkedAccess))
        return std::string("its ACL cannot be read: ") + std::strerror(error);
    if (const int error = ReadFileAccess(copy.Get(), copyAccess))
        return std::string("the unchecked copy's ACL cannot be read: ") + std::strerror(error);
    return HardLinkRefusal(copyAccess, checkedAccess, anyOwner);
}

std::string Unreadable(const ReachedFile& copy) {
    return "the unchecked copy " + copy.Path() + " cannot be read: " + ReasonOf(copy);
}

const FileStamp* RecordedOf(const GroupMember& member) {
    return member.recorded ? &*member.recorded : nullptr;
}

// The checks before anything is compared or made; "" when every one passed, and then both
// files are open.
std::string OpenBoth(ReachedFile& file, ReachedFile& copy, const struct stat& copyFirst,
                     UniqueFd& fd, UniqueFd& copyFd) {
    if (!file.Ok()) return ReasonOf(file);
    if (!copy.Readable() || !SameFileUnchanged(copy.Stat(), copyFirst))
        return "the unchecked copy " + copy.Path() + " changed";
    if (std::string refused = Refusal(copy, file); !refused.empty()) return refused;
    if (!file.OpenForReading(fd)) return ReasonOf(file);
    if (!copy.OpenForReading(copyFd)) return Unreadable(copy);
    return "";
}

ActResult LinkOne(const GroupMember& member, const std::string& copyPath,
                  const struct stat& copyFirst, const ActRequest& request, LinkOps& ops) {
    ReachedFile file(member.path, RecordedOf(member), ops);
    // Reached again for each checked file: the links already made move its change time on.
    ReachedFile copy(copyPath, nullptr, ops);
    UniqueFd fd, copyFd;
    if (std::string refused = OpenBoth(file, copy, copyFirst, fd, copyFd); !refused.empty())
        return Kept(refused);
    const bool hard = request.act != CopyAct::Reflink;
    if (std::string refused = hard ? AccessRefusal(copyFd, fd, request.anyOwner) : "";
        !refused.empty())
        return Kept(refused);
    if (request.dryRun) {
        if (!Compare(fd.Get(), copyFd.Get(), file, copy, request.progress))
            return Kept(Differs(copy));
        return {ActOutcome::WouldDo, "", 0};
    }
    NewName made(file.Folder());
    UniqueFd madeFd, reflink;
    if (std::string failed = MakeNew(copyFd, copy, file, request, ops, made, madeFd, reflink);
        !failed.empty())
        return Kept(failed);
    // The file linked, as it is now: its owner may have changed it since it was looked at.
    if (std::string refused = hard ? AccessRefusal(madeFd, fd, request.anyOwner) : "";
        !refused.empty())
        return Kept(refused);
    if (!Compare(fd.Get(), madeFd.Get(), file, copy, request.progress)) return Kept(Differs(copy));
    if (std::string failed = KeepMetadata(reflink, fd, file, ops); !failed.empty())
        return Kept(failed);
    return SwapIn(file, made, ops);
}

// The first unchecked copy is the one shared; every unchecked copy must still be there, or
// `problem` says which is not.
const GroupMember* SharedCopy(const std::vector<GroupMember>& group, LinkOps& ops,
                              struct stat& sharedFirst, std::string& problem) {
    const GroupMember* shared = nullptr;
    for (const GroupMember& member : group) {
        if (member.checked) continue;
        const ReachedFile copy(member.path, RecordedOf(member), ops);
        if (!copy.Readable() && problem.empty())
            problem =
                "the unchecked copy " + member.path + " cannot be relied on: " + ReasonOf(copy);
        if (shared == nullptr) {
            shared = &member;
            sharedFirst = copy.Stat();
        }
    }
    return shared;
}

}  // namespace

LinkOps& SystemLinking() {
    static LinkOps ops;
    return ops;
}

std::vector<ActResult> LinkCheckedCopies(const std::vector<GroupMember>& group,
                                         const ActRequest& request, LinkOps& ops) {
    std::vector<ActResult> results(group.size());
    struct stat sharedFirst = {};
    std::string problem;
    const GroupMember* shared = SharedCopy(group, ops, sharedFirst, problem);
    for (std::size_t k = 0; k < group.size(); ++k) {
        if (!group[k].checked) continue;
        if (shared == nullptr) {
            results[k] = Kept("every copy of its group is checked: none is left to share");
        } else if (!problem.empty()) {
            results[k] = Kept(problem);
        } else {
            results[k] = LinkOne(group[k], shared->path, sharedFirst, request, ops);
        }
    }
    return results;
}

void PreviewLinkAccess(const std::vector<GroupMember>& group, LinkAccessPreview& preview,
                       LinkOps& ops) {
    struct stat sharedFirst = {};
    std::string problem;
    const GroupMember* shared = SharedCopy(group, ops, sharedFirst, problem);
    if (shared == nullptr || !problem.empty()) return;
    for (const GroupMember& member : group) {
        if (!member.checked) continue;
        ReachedFile file(member.path, RecordedOf(member), ops);
        ReachedFile copy(shared->path, nullptr, ops);
        UniqueFd fd, copyFd;
        FileAccess fileAccess, copyAccess;
        if (OpenBoth(file, copy, sharedFirst, fd, copyFd).empty() &&
            ReadFileAccess(fd.Get(), fileAccess) == 0 &&
            ReadFileAccess(copyFd.Get(), copyAccess) == 0)
            preview.Note(copyAccess, fileAccess);
    }
}

}  // namespace vz
