#include "removal/VerifiedLink.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/StackedViews.h"

namespace vz {

namespace {

constexpr const char* AcrossFileSystems = "it and the unchecked copy are on different file systems";
constexpr const char* AlreadyOneFile =
    "it is already the same file as the unchecked copy: nothing to do";

LinkResult Kept(std::string reason) {
    return {LinkOutcome::Kept, std::move(reason), 0};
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

std::string MakeFailure(LinkKind kind, int error) {
    if (error == EXDEV) return AcrossFileSystems;
    if (kind == LinkKind::Clone && CannotClone(error)) return NoClonesReason;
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
LinkResult SwapBack(const ReachedFile& file, NewName& made, const std::string& reason) {
    if (ExchangeEntries(file.Folder(), made.name, file.Name()) == 0) return Kept(reason);
    const std::string folder = file.Path().substr(0, file.Path().find_last_of('/') + 1);
    return Kept(reason + "; it was left as " + folder + made.LetGo());
}

LinkResult SwapIn(const ReachedFile& file, NewName& made, LinkOps& ops) {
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
    return {LinkOutcome::Linked, "", freed};
}

// Made under the temporary name and opened again there; "" when it is what was meant. A
// clone stays open for writing in `clone`.
std::string MakeNew(ReachedFile& copy, const ReachedFile& file, const LinkRequest& request,
                    LinkOps& ops, NewName& made, UniqueFd& madeFd, UniqueFd& clone) {
    if (request.kind == LinkKind::Hard) {
        if (const int error = ops.MakeLink(copy.Folder(), copy.Name(), file.Folder(), file.Name(),
                                           file.Path(), made.name))
            return MakeFailure(request.kind, error);
    } else {
        UniqueFd source;
        if (!copy.OpenForReading(source))
            return "the unchecked copy " + copy.Path() + " cannot be read: " + ReasonOf(copy);
        if (const int error = ops.MakeClone(source.Get(), file.Folder(), file.Name(), file.Path(),
                                            made.name, clone))
            return MakeFailure(request.kind, error);
    }
    if (const int error = ops.OpenForReading(file.Folder(), made.name, madeFd))
        return std::strerror(error);
    struct stat now, expected = copy.Stat();
    if (clone.IsOpen()) {
        if (const int error = StatOpenFile(clone.Get(), expected)) return std::strerror(error);
    }
    if (StatOpenFile(madeFd.Get(), now) != 0 || !SameFileUnchanged(now, expected))
        return Differs(copy);
    return "";
}

// After the comparison, which reads the clone and so would move its access time on.
std::string KeepMetadata(const UniqueFd& clone, const ReachedFile& file, LinkOps& ops) {
    if (!clone.IsOpen()) return "";
    if (const int error = ops.KeepMetadata(clone.Get(), file.Stat(), file.Path()))
        return std::string("its owner, permissions and times cannot be given to the clone: ") +
               std::strerror(error);
    return "";
}

LinkResult LinkOne(const GroupMember& member, const std::string& copyPath,
                   const struct stat& copyFirst, const LinkRequest& request, LinkOps& ops) {
    const FileStamp* recorded = member.recorded ? &*member.recorded : nullptr;
    ReachedFile file(member.path, recorded, ops);
    if (!file.Ok()) return Kept(ReasonOf(file));
    // Reached again for each checked file: the links already made move its change time on.
    ReachedFile copy(copyPath, nullptr, ops);
    if (!copy.Readable() || !SameFileUnchanged(copy.Stat(), copyFirst))
        return Kept("the unchecked copy " + copyPath + " changed");
    if (std::string refused = Refusal(copy, file); !refused.empty()) return Kept(refused);
    UniqueFd fd;
    if (!file.OpenForReading(fd)) return Kept(ReasonOf(file));
    if (request.dryRun) {
        UniqueFd copyFd;
        if (!copy.OpenForReading(copyFd))
            return Kept("the unchecked copy " + copyPath + " cannot be read: " + ReasonOf(copy));
        if (!Compare(fd.Get(), copyFd.Get(), file, copy, request.progress))
            return Kept(Differs(copy));
        return {LinkOutcome::WouldLink, "", 0};
    }
    NewName made(file.Folder());
    UniqueFd madeFd, clone;
    if (std::string failed = MakeNew(copy, file, request, ops, made, madeFd, clone);
        !failed.empty())
        return Kept(failed);
    if (!Compare(fd.Get(), madeFd.Get(), file, copy, request.progress)) return Kept(Differs(copy));
    if (std::string failed = KeepMetadata(clone, file, ops); !failed.empty()) return Kept(failed);
    return SwapIn(file, made, ops);
}

}  // namespace

LinkOps& SystemLinking() {
    static LinkOps ops;
    return ops;
}

std::vector<LinkResult> LinkCheckedCopies(const std::vector<GroupMember>& group,
                                          const LinkRequest& request, LinkOps& ops) {
    std::vector<LinkResult> results(group.size());
    // The first unchecked copy is the one shared; every unchecked copy must still be there.
    const GroupMember* shared = nullptr;
    struct stat sharedFirst = {};
    std::string problem;
    for (const GroupMember& member : group) {
        if (member.checked) continue;
        const FileStamp* recorded = member.recorded ? &*member.recorded : nullptr;
        const ReachedFile copy(member.path, recorded, ops);
        if (!copy.Readable() && problem.empty())
            problem =
                "the unchecked copy " + member.path + " cannot be relied on: " + ReasonOf(copy);
        if (shared == nullptr) {
            shared = &member;
            sharedFirst = copy.Stat();
        }
    }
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

}  // namespace vz
