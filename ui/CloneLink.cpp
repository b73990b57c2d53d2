// Replacing checked duplicates by hard links to, or clones of, the copy their group keeps: the
// space goes as with a removal, and every path stays.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "removal/PlannedRemoval.h"
#include "removal/VerifiedLink.h"
#include "results/RemovalPlan.h"
#include "results/ResultCounts.h"
#include "results/ResultTexts.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/RemovalProgress.h"
#include "ui/ScanStatus.h"
#include "ui/UserDialogs.h"

namespace vz {

namespace {

struct LinkTally {
    std::vector<int> linked;  // ascending
    std::int64_t freed = 0;
    int sharing = 0;  // paths that now share content: those replaced and the copies they share
    int stayed = 0;
};

// A checked file that could not be replaced keeps its row, still checked, and says why. The
// members come unchecked last in the list's order, so each group shares its first unchecked
// copy as it would in the list.
LinkTally LinkCheckedFiles(FilesModel& files, LinkKind kind, LinkOps& ops,
                           RemovalProgress& progress) {
    LinkTally tally;
    LinkRequest request;
    request.kind = kind;
    const ScanResult& result = files.Result();
    for (const PlannedGroup& planned : PlanRemoval(result)) {
        if (progress.Cancelled()) break;
        const std::vector<LinkResult> outcomes =
            LinkCheckedCopies(MembersOf(result, planned, true), request, ops);
        int linkedHere = 0;
        for (std::size_t k = 0; k < planned.going.size(); ++k) {
            const int row = static_cast<int>(planned.going[k]);
            if (outcomes[k].outcome == LinkOutcome::Linked) {
                tally.linked.push_back(row);
                tally.freed += outcomes[k].freed;
                ++linkedHere;
            }
            if (outcomes[k].outcome == LinkOutcome::Kept) {
                files.SetKeptReason(row, outcomes[k].reason);
                ++tally.stayed;
            }
        }
        if (linkedHere > 0) tally.sharing += linkedHere + 1;
        progress.Advance(static_cast<int>(planned.going.size()));
    }
    std::sort(tally.linked.begin(), tally.linked.end());
    return tally;
}

QString Plural(std::int64_t count, const char* one, const char* many) {
    return QString::fromUtf8(count == 1 ? one : many);
}

}  // namespace

void TCloneForm::ReplaceWithHardLinks1Click() {
    LinkCheckedRows(LinkKind::Hard);
}

void TCloneForm::ReplaceWithClones1Click() {
    LinkCheckedRows(LinkKind::Clone);
}

void TCloneForm::LinkCheckedRows(LinkKind kind) {
    if (scanInProgress_) return;
    ShowPage(TabSheet2);
    if (Files().Count() == 0) return;
    // Only reached with the commands off, by a caller of the handler itself.
    if (Files().Counts().checked == 0) {
        Dialogs().Information(this, QStringLiteral("Please select some clone files to replace."));
        return;
    }
    if (!ConfirmLinking(kind)) return;

    RepaintSuspended suspended(*FilesListView);
    RemovalProgress progress(this, kind, static_cast<int>(Files().Counts().checked),
                             RemovalProgressDelay);
    const LinkTally tally = LinkCheckedFiles(Files(), kind, *Linking, progress);
    DropRows(tally.linked);
    const QString with =
        kind == LinkKind::Hard ? QStringLiteral("hard links") : QStringLiteral("clones");
    news_ = tally.linked.empty()
                ? QStringLiteral("No file was replaced with %1").arg(with)
                : QStringLiteral("Replaced %1 with %2: %3 now share content, %4 freed")
                      .arg(Counted(static_cast<std::int64_t>(tally.linked.size()), "file", "files"),
                           with, Counted(tally.sharing, "path", "paths"),
                           QString::fromUtf8(FormatFileSize(tally.freed, format_)));
    if (tally.stayed > 0)
        news_ += QStringLiteral("; %1 stayed (see %2)")
                     .arg(tally.stayed)
                     .arg(Plural(tally.stayed, "its tool tip", "their tool tips"));
    news_ += LeftByCancel(progress.Left());
    ShowCounts();
}

// The question, how many files and bytes, what the paths become, and the groups left alone.
bool TCloneForm::ConfirmLinking(LinkKind kind) {
    const bool hard = kind == LinkKind::Hard;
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
                          "unchecked copy's owner, permissions and times.")
                    : QStringLiteral(
                          "\n\nA clone shares the unchecked copy's blocks but is a file "
                          "of its own, with the owner, permissions and times of the "
                          "file it replaces. Clones need a file system that shares "
                          "blocks, such as btrfs or XFS.");
    const std::int64_t bare = Files().Counts().everyCopyChecked;
    if (bare > 0)
        details += QStringLiteral("\n\nEvery copy is checked in %1 %2: with no copy to share, %3.")
                       .arg(bare)
                       .arg(Plural(bare, "group", "groups"))
                       .arg(Plural(bare, "it stays as it is", "they stay as they are"));
    details += HiddenCheckedNote();
    return Dialogs().Confirm(this, question, details, false) == ConfirmAnswer::Yes;
}

}  // namespace vz
