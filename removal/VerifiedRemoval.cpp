#include "removal/VerifiedRemoval.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/StackedViews.h"
#include "reading/ContentComparison.h"

namespace vz {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

ActResult Kept(const std::string& reason) {
    return {ActOutcome::Kept, reason};
}

// The unchecked copies, each reached and unchanged; the group stays whole when one is not.
// Only the first is held (the checked files are compared with it): a group of more copies than
// the process may hold files open is checked one copy at a time.
class KeptCopies {
public:
    KeptCopies(const std::vector<GroupMember>& group, RemovalOps& ops) {
        for (const GroupMember& member : group) {
            if (member.checked) continue;
            const FileStamp* recorded = member.recorded ? &*member.recorded : nullptr;
            auto copy = std::make_unique<ReachedFile>(member.path, recorded, ops);
            // A copy the owner made read-only is kept all the more.
            if (!copy->Readable() && problem_.empty())
                problem_ = "the unchecked copy " + member.path +
                           " cannot be relied on: " + RemovalReason(copy->Result(), copy->Error());
            if (copies_.empty()) copies_.push_back(std::move(copy));
        }
    }

    bool Any() const { return !copies_.empty(); }
    const std::string& Problem() const { return problem_; }

    // Empty when the first kept copy may hold the same bytes as the checked `file`, going by
    // what both were when reached.
    std::string Precheck(const ReachedFile& file) const {
        const ReachedFile& copy = *copies_.front();
        if (OneFileSeenTwice(copy.Path(), copy.Stat(), copy.InOverlayFolder(), file.Path(),
                             file.Stat(), file.InOverlayFolder()))
            return VeryFile;
        return SizeCheck(file.Stat());
    }

    // Empty when the first kept copy, reached again, holds the same bytes as `checked`,
    // opened as `fd`.
    std::string CompareWith(int fd, const struct stat& checked, const std::string& checkedPath,
                            VerifyProgress* progress) {
        ReachedFile& copy = *copies_.front();
        if (SameFile(copy.Stat(), checked)) return VeryFile;
        if (std::string differs = SizeCheck(checked); !differs.empty()) return differs;
        UniqueFd copyFd;
        if (!copy.OpenForReading(copyFd))
            return "the unchecked copy " + copy.Path() +
                   " cannot be read: " + RemovalReason(copy.Result(), copy.Error());
        if (progress != nullptr) progress->Started(checkedPath, copy.Path(), checked.st_size);
        const bool same = SameBytes(fd, copyFd.Get(), checked.st_size, progress);
        if (progress != nullptr) progress->Ended();
        if (!same) return "the unchecked copy " + copy.Path() + " now differs from it";
        return "";
    }

private:
    static constexpr const char* VeryFile = "the unchecked copy is this very file";

    std::string SizeCheck(const struct stat& checked) const {
        const ReachedFile& copy = *copies_.front();
        if (copy.Stat().st_size == checked.st_size) return "";
        return "the unchecked copy " + copy.Path() + " now differs from it";
    }

    std::vector<std::unique_ptr<ReachedFile>> copies_;
    std::string problem_;
};

std::string ReasonOf(const ReachedFile& file) {
    return RemovalReason(file.Result(), file.Error());
}

ActResult Done(const ReachedFile& file, CopyAct act) {
    ActResult result{ActOutcome::Done, ""};
    if (act == CopyAct::Trash) result.trashEntry = file.SetAsidePath();
    return result;
}

// A refused file that was set aside goes back under its name; when something took that name
// meanwhile, it stays where it was set aside, and the reason says where.
ActResult Refuse(ReachedFile& file, const std::string& reason) {
    if (file.PutBack()) return Kept(reason);
    return Kept(reason + "; it was left as " + file.SetAsidePath());
}

ActResult CompareInPlace(ReachedFile& file, KeptCopies& kept, VerifyProgress* progress) {
    UniqueFd fd;
    if (!file.OpenForReading(fd)) return Kept(ReasonOf(file));
    const std::string difference = kept.CompareWith(fd.Get(), file.Stat(), file.Path(), progress);
    if (!difference.empty()) return Kept(difference);
    return {ActOutcome::WouldDo, ""};
}

// Out of its name before its copy is looked at: another remover that keeps this file and
// removes that copy then finds this one gone and puts its own back, so one copy always stays.
ActResult RemoveSetAside(ReachedFile& file, KeptCopies& kept, const ActRequest& request) {
    if (file.SetAside(request.act) != RemovalResult::Removed) return Refuse(file, ReasonOf(file));
    UniqueFd fd;
    if (!file.OpenSetAside(fd)) return Refuse(file, ReasonOf(file));
    const std::string difference =
        kept.CompareWith(fd.Get(), file.Stat(), file.Path(), request.progress);
    fd.Reset();
    if (!difference.empty()) return Refuse(file, difference);
    if (file.Finish() != RemovalResult::Removed) return Refuse(file, ReasonOf(file));
    return Done(file, request.act);
}

ActResult RemoveOne(const GroupMember& member, KeptCopies* kept, const ActRequest& request,
                    RemovalOps& ops) {
    const FileStamp* recorded = member.recorded ? &*member.recorded : nullptr;
    ReachedFile file(member.path, recorded, ops);
    if (!file.Ok()) return Kept(ReasonOf(file));
    if (kept == nullptr) {
        if (request.dryRun) return {ActOutcome::WouldDo, ""};
        const RemovalResult result = file.Act(request.act);
        if (result != RemovalResult::Removed) return Kept(ReasonOf(file));
        return Done(file, request.act);
    }
    if (std::string early = kept->Precheck(file); !early.empty()) return Kept(early);
    if (request.dryRun) return CompareInPlace(file, *kept, request.progress);
    return RemoveSetAside(file, *kept, request);
}

}  // namespace

std::vector<ActResult> RemoveCheckedCopies(const std::vector<GroupMember>& group,
                                           const ActRequest& request, RemovalOps& ops) {
    std::vector<ActResult> results(group.size());
    KeptCopies kept(group, ops);
    const bool everyCopyChecked = !kept.Any();
    for (std::size_t k = 0; k < group.size(); ++k) {
        if (!group[k].checked) continue;
        if (everyCopyChecked && !request.allowEveryCopy) {
            results[k] = Kept("every copy of its group is checked");
        } else if (!kept.Problem().empty()) {
            results[k] = Kept(kept.Problem());
        } else {
            results[k] = RemoveOne(group[k], everyCopyChecked ? nullptr : &kept, request, ops);
        }
    }
    return results;
}

}  // namespace vz
