// Replacing checked duplicates by hard links to, or clones of, the copy their group keeps: the
// space goes as with a removal, and every path stays.
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/UserPaths.h"
#include "removal/LinkAccess.h"
#include "removal/PlannedRemoval.h"
#include "removal/VerifiedLink.h"
#include "results/RemovalPlan.h"
#include "results/ResultCounts.h"
#include "results/ResultTexts.h"
#include "ui/CheckedFiles.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/ScanStatus.h"
#include "ui/UserDialogs.h"

namespace vz {

namespace {

// Only a count of exactly 1 takes the first form, so 0 reads as a plural, as in "0 files".
QString Plural(std::int64_t count, const char* one, const char* many) {
    return QString::fromUtf8(count == 1 ? one : many);
}

// Walks the groups that PlanRemoval yields and lets PreviewLinkAccess add the members of each to
// one shared preview, so its totals cover the whole result. ConfirmLinking needs them before
// anything is replaced.
LinkAccessPreview PreviewHardLinks(const ScanResult& result, LinkOps& ops) {
    LinkAccessPreview preview;
    for (const PlannedGroup& planned : PlanRemoval(result))
        PreviewLinkAccess(MembersOf(result, planned, true), preview, ops);
    return preview;
}

// "root", "root and alice", "root, alice and bob"
QString UserNames(const std::vector<uid_t>& owners) {
    QStringList names;
    for (const uid_t owner : owners) names << QString::fromStdString(UserName(owner));
    // No name gives an empty string and one name stands alone, so takeLast below has at least two
    // to work on. With root, alice and bob it takes off bob, the rest joins to "root, alice", and
    // " and bob" follows.
    if (names.size() < 2) return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString KeptForAccessNote(const LinkAccessPreview& preview) {
    // An empty note lets ConfirmLinking append the result without a test of its own.
    if (preview.kept == 0) return QString();
    return QStringLiteral(
               "\n\n%1 will be kept: %2 another owner, group, permissions or ACL than its "
               "copy, or is set-user-ID or set-group-ID.")
        .arg(Counted(preview.kept, "checked file", "checked files"),
             Plural(preview.kept, "it has", "each has"));
}

// Asked only when some files were kept for their owner, group, permissions or ACL alone.
bool ConfirmOtherOwners(QWidget* owner, const LinkAccessPreview& preview, bool& anyOwner) {
    // Cleared first, so that only an explicit Yes below can leave it true.
    anyOwner = false;
    // The files in keptAnyOwner stay whatever the answer, so the question leaves them out: with 5
    // kept, 2 of them in any case, it is about 3. When none remain, no dialog opens and the
    // linking goes ahead.
    const int others = preview.kept - preview.keptAnyOwner;
    if (others == 0) return true;
    QString details =
        QStringLiteral(
            "%1 and %2 copies belong to %3, or differ in group, permissions or ACL. Linked, "
            "each such path takes its copy's owner, group, permissions and ACL: whoever may "
            "write the copy may then rewrite the path.\n\nYes links them too, No keeps them.")
            .arg(Counted(others, "checked file", "checked files"), Plural(others, "its", "their"),
                 UserNames(preview.owners));
    if (preview.keptAnyOwner > 0)
        details += QStringLiteral(" %1 set-user-ID or set-group-ID %2 kept either way.")
                       .arg(preview.keptAnyOwner)
                       .arg(Plural(preview.keptAnyOwner, "file is", "files are"));
    // Yes and No both let the linking go on and differ only in anyOwner. Any other answer returns
    // false, which calls off the whole command, not just these files.
    switch (Dialogs().Confirm(owner, QStringLiteral("Link the files of other owners too?"), details,
                              true)) {
        case ConfirmAnswer::Yes:
            anyOwner = true;
            return true;
        case ConfirmAnswer::No:
            return true;
        default:
            return false;
    }
}

}  // namespace

void TCloneForm::ReplaceWithHardLinks1Click() {
    LinkCheckedRows(CopyAct::HardLink);
}

void TCloneForm::ReplaceWithClones1Click() {
    LinkCheckedRows(CopyAct::Reflink);
}

// Common path of both commands. It only checks, asks and hands over: the replacing runs on the
// removal's thread after StartRemoval, and EndRemoval later reports through NoteLinking.
void TCloneForm::LinkCheckedRows(CopyAct kind) {
    // The removal's thread reads the same list that a scan fills, so neither may be under way when
    // another act begins.
    if (scanInProgress_ || RemovalInProgress()) return;
    ShowPage(TabSheet2);
    if (Files().Count() == 0) return;
    // Only reached with the commands off, by a caller of the handler itself.
    if (Files().Counts().checked == 0) {
        Dialogs().Information(this, QStringLiteral("Please select some clone files to replace."));
        return;
    }
    ActRequest request;
    request.act = kind;
    // Fills in request.anyOwner as well, so it has to run before the request is passed on. A false
    // return leaves with nothing started.
    if (!ConfirmLinking(kind, request.anyOwner)) return;

    // Has to precede StartRemoval, which gives Linking to the thread.
    Linking->Protect(
        Files().Result().ProtectedFolders());  // the walk to each file refuses them too
    StartRemoval(request, static_cast<int>(Files().Counts().checked));
}

// Assigns news_ afresh, so EndRemoval calls it before appending its own further notes. The parts
// on stayed files and on a cancel follow even when no file was replaced.
void TCloneForm::NoteLinking(CopyAct kind, const ActTally& tally, int left) {
    const QString with =
        kind == CopyAct::HardLink ? QStringLiteral("hard links") : QStringLiteral("clones");
    news_ = tally.done.empty()
                ? QStringLiteral("No file was replaced with %1").arg(with)
                : QStringLiteral("Replaced %1 with %2: %3 now share content, %4 freed")
                      .arg(Counted(static_cast<std::int64_t>(tally.done.size()), "file", "files"),
                           with, Counted(tally.sharing, "path", "paths"),
                           QString::fromUtf8(FormatFileSize(tally.freed, format_)));
    // One file gives "; 1 stayed (see its tool tip)", two give "; 2 stayed (see their tool tips)".
    if (tally.stayed > 0)
        news_ += QStringLiteral("; %1 stayed (see %2)")
                     .arg(tally.stayed)
                     .arg(Plural(tally.stayed, "its tool tip", "their tool tips"));
    news_ += LeftByCancel(left);
}

// The question, how many files and bytes, what the paths become, and the groups left alone.
bool TCloneForm::ConfirmLinking(CopyAct kind, bool& anyOwner) {
    anyOwner = false;
    const bool hard = kind == CopyAct::HardLink;
    const QString question = hard ? QStringLiteral("Replace the selected files with hard links?")
                                  : QStringLiteral("Replace the selected files with clones?");
    const std::int64_t checked = Files().Counts().checked;
    QString details =
        QStringLiteral(
            "%1 %2 (%3) will be freed: each checked file is replaced by %4 the "
            "unchecked copy of its group, and every path stays.")
            .arg(checked)
            .arg(Plural(checked, "file", "files"))
            .arg(QString::fromUtf8(FormatFileSize(Files().Counts().checkedBytes, format_)))
            .arg(hard ? QStringLiteral("a hard link to") : QStringLiteral("a clone of"));
    details += hard ? QStringLiteral(
                          "\n\nIn each group the paths will share one file: a change "
                          "through one shows through all. Each path takes the "
                          "unchecked copy's owner, permissions, ACL, extended "
                          "attributes and times.")
                    : QStringLiteral(
                          "\n\nA clone shares the unchecked copy's blocks but is a file "
                          "of its own, with the owner, permissions and times of the "
                          "file it replaces, and its ACL and extended attributes. "
                          "Clones need a file system that shares blocks, such as "
                          "btrfs or XFS.");
    // Only a hard link makes a path take over the copy's owner and permissions. A clone keeps
    // those of the file it replaces, so it gets a default preview and the list is not walked.
    const LinkAccessPreview access =
        hard ? PreviewHardLinks(Files().Result(), *Linking) : LinkAccessPreview();
    details += KeptForAccessNote(access);
    // These groups have no unchecked copy to link to, so the user is told that their checked files
    // stay.
    const std::int64_t bare = Files().Counts().everyCopyChecked;
    if (bare > 0)
        details += QStringLiteral("\n\nEvery copy is checked in %1 %2: with no copy to share, %3.")
                       .arg(bare)
                       .arg(Plural(bare, "group", "groups"))
                       .arg(Plural(bare, "it stays as it is", "they stay as they are"));
    details += HiddenCheckedNote();
    // The question about other owners comes only after a Yes here, and both must pass before
    // LinkCheckedRows starts anything.
    if (Dialogs().Confirm(this, question, details, false) != ConfirmAnswer::Yes) return false;
    return ConfirmOtherOwners(this, access, anyOwner);
}

}  // namespace vz
