// Replacing checked duplicates by hard links to, or clones of, the copy their group keeps: the
// space goes as with a removal, and every path stays.
#include <cstdint>
#include <vector>

#include "removal/VerifiedLink.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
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

// The rows of every group that has a checked row; rows of one group are neighbours.
std::vector<std::vector<int>> GroupsWithCheckedRows(const FilesModel& files) {
    std::vector<std::vector<int>> groups;
    bool anyChecked = false;
    for (int i = 0; i < files.Count(); ++i) {
        if (i == 0 || files.Row(i).GroupKey != files.Row(i - 1).GroupKey) {
            if (!groups.empty() && !anyChecked) groups.pop_back();
            groups.emplace_back();
            anyChecked = false;
        }
        groups.back().push_back(i);
        anyChecked = anyChecked || files.Row(i).Checked;
    }
    if (!groups.empty() && !anyChecked) groups.pop_back();
    return groups;
}

int GroupsWithEveryRowChecked(const FilesModel& files) {
    int bare = 0;
    for (const std::vector<int>& rows : GroupsWithCheckedRows(files)) {
        bool every = true;
        for (int row : rows) every = every && files.Row(row).Checked;
        bare += every ? 1 : 0;
    }
    return bare;
}

// A checked file that could not be replaced keeps its row, still checked, and says why.
LinkTally LinkCheckedFiles(FilesModel& files, LinkKind kind, LinkOps& ops) {
    LinkTally tally;
    LinkRequest request;
    request.kind = kind;
    for (const std::vector<int>& rows : GroupsWithCheckedRows(files)) {
        std::vector<GroupMember> group;
        for (int row : rows) {
            const ResultRow& entry = files.Row(row);
            group.push_back(GroupMember{entry.PathBytes, entry.Checked, entry.Stamp});
        }
        const std::vector<LinkResult> results = LinkCheckedCopies(group, request, ops);
        int linkedHere = 0;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            if (results[k].outcome == LinkOutcome::Linked) {
                tally.linked.push_back(rows[k]);
                tally.freed += results[k].freed;
                ++linkedHere;
            }
            if (results[k].outcome == LinkOutcome::Kept) {
                files.SetKeptReason(rows[k], results[k].reason);
                ++tally.stayed;
            }
        }
        if (linkedHere > 0) tally.sharing += linkedHere + 1;
    }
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
    if (Files().CheckedCount() == 0) {
        Dialogs().Information(this, QStringLiteral("Please select some clone files to replace."));
        return;
    }
    if (!ConfirmLinking(kind)) return;

    const LinkTally tally = LinkCheckedFiles(Files(), kind, *Linking);
    DropRows(tally.linked);
    removalNote_ =
        QStringLiteral("Replaced %1 with %2: %3 now share content, %4 freed")
            .arg(Counted(static_cast<std::int64_t>(tally.linked.size()), "file", "files"),
                 kind == LinkKind::Hard ? QStringLiteral("hard links") : QStringLiteral("clones"),
                 Counted(tally.sharing, "path", "paths"),
                 QString::fromUtf8(FormatFileSize(tally.freed, format_)));
    if (tally.stayed > 0)
        removalNote_ += QStringLiteral("; %1 stayed (see %2)")
                            .arg(tally.stayed)
                            .arg(Plural(tally.stayed, "its tool tip", "their tool tips"));
    ShowCounts();
}

// The question, how many files and bytes, what the paths become, and the groups left alone.
bool TCloneForm::ConfirmLinking(LinkKind kind) {
    const bool hard = kind == LinkKind::Hard;
    const QString question = hard ? QStringLiteral("Replace the selected files with hard links?")
                                  : QStringLiteral("Replace the selected files with clones?");
    const int checked = Files().CheckedCount();
    QString details =
        QStringLiteral(
            "%1 %2 (%3) will be freed: each checked file is replaced by %4 the "
            "unchecked copy of its group, and every path stays.")
            .arg(checked)
            .arg(Plural(checked, "file", "files"))
            .arg(QString::fromUtf8(FormatFileSize(Files().CheckedBytes(), format_)))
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
    const int bare = GroupsWithEveryRowChecked(Files());
    if (bare > 0)
        details += QStringLiteral("\n\nEvery copy is checked in %1 %2: with no copy to share, %3.")
                       .arg(bare)
                       .arg(Plural(bare, "group", "groups"))
                       .arg(Plural(bare, "it stays as it is", "they stay as they are"));
    return Dialogs().Confirm(this, question, details, false) == ConfirmAnswer::Yes;
}

}  // namespace vz
