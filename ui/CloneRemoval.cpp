// A removal or replacement of the checked files under way: its thread acts on copies of the
// groups while the window answers, and the rows go once it is done.
#include <QStringList>
#include <string>
#include <vector>

#include "removal/CleanupJournal.h"
#include "removal/CopyAct.h"
#include "results/ResultTexts.h"
#include "results/ScanResult.h"
#include "ui/CheckedFiles.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/RemovalController.h"
#include "ui/RemovalProgress.h"
#include "ui/UserDialogs.h"
#include "ui/VevizodavApplication.h"

namespace vz {

namespace {

// A catalogue copy's folder reads LABEL:/original/folder/.
std::string DriveOf(const std::string& folder) {
    const std::size_t colon = folder.find(":/");
    return colon == std::string::npos ? folder : folder.substr(0, colon);
}

// The drive of a group whose only copies that stay are a catalogue's, or empty: such a copy
// was matched by SHA-256 and is not here to compare, so the group's checked files stay.
std::string OnlyCatalogueStays(const ScanResult& result, const PlannedGroup& planned) {
    if (planned.staying.empty()) return {};
    for (const std::uint32_t file : planned.staying)
        if (!result.files[file].catalogue) return {};
    return DriveOf(result.FolderOf(planned.staying.front()));
}

// Checked files whose only copies that stay are on drives not here, and those drives.
struct BesideCatalogues {
    QStringList drives;
    std::int64_t files = 0, bytes = 0;
};

BesideCatalogues FindBesideCatalogues(const ScanResult& result,
                                      const std::vector<CheckedGroup>& groups) {
    BesideCatalogues found;
    for (const CheckedGroup& group : groups) {
        const QString drive = QString::fromStdString(OnlyCatalogueStays(result, group.planned));
        if (drive.isEmpty()) continue;
        if (!found.drives.contains(drive)) found.drives.push_back(drive);
        for (const std::uint32_t file : group.planned.going) {
            ++found.files;
            found.bytes += result.files[file].stamp.size;
        }
    }
    return found;
}

// Of a deletion: the files that went to the trash instead, on a catalogue's word.
int TrashedOnTrust(const RemovalRun& run) {
    int trashed = 0;
    for (std::size_t g = 0; g < run.outcomes.size(); ++g) {
        if (!run.groups[g].trustsCatalogue) continue;
        for (const ActResult& outcome : run.outcomes[g])
            trashed += outcome.outcome == ActOutcome::Done ? 1 : 0;
    }
    return trashed;
}

}  // namespace

// A replacement needs the copy here, so only a removal or a move to the trash asks; No, the
// default, keeps the files.
bool TCloneForm::TrustCatalogues(const std::vector<CheckedGroup>& groups, CopyAct act) {
    if (Replaces(act)) return false;
    const BesideCatalogues found = FindBesideCatalogues(Files().Result(), groups);
    if (found.drives.isEmpty()) return false;
    const QString drives = found.drives.join(QStringLiteral(", "));
    const QString question = QStringLiteral("Trust the catalogue of %1?").arg(drives);
    const QString size = QString::fromUtf8(FormatFileSize(found.bytes, format_));
    const QString details =
        found.files == 1 ? QStringLiteral(
                               "1 checked file (%1) has no copy here that stays: its other copy is "
                               "on %2, which is not here to compare. That copy was matched by "
                               "SHA-256, not compared byte for byte.\n\nYes moves it to the trash, "
                               "even for a deletion; No keeps it.")
                               .arg(size, drives)
                         : QStringLiteral(
                               "%1 checked files (%2) have no copy here that stays: their other "
                               "copies are on %3, which is not here to compare. Those copies were "
                               "matched by SHA-256, not compared byte for byte.\n\nYes moves "
                               "them to the trash, even for a deletion; No keeps them.")
                               .arg(QString::number(found.files), size, drives);
    return Dialogs().AskYesNo(this, question, details, true);
}

// The groups whose only copies that stay are on an absent drive: trusted, they go to the trash
// without those copies; else they are taken out, their checked files kept with the reason.
// Returns how many were kept.
int TCloneForm::KeepBesideCatalogues(std::vector<CheckedGroup>& groups, bool trusted) {
    int kept = 0;
    std::vector<CheckedGroup> acted;
    for (CheckedGroup& group : groups) {
        const std::string drive = OnlyCatalogueStays(Files().Result(), group.planned);
        if (!drive.empty() && trusted) {
            group.trustsCatalogue = true;
            group.members.resize(group.planned.going.size());  // the catalogue's rows go last
        }
        if (drive.empty() || trusted) {
            acted.push_back(std::move(group));
            continue;
        }
        for (const std::uint32_t file : group.planned.going) {
            Files().SetKeptReason(static_cast<int>(file),
                                  "its other copy is on " + drive + ", not here to compare");
            ++kept;
        }
    }
    groups = std::move(acted);
    return kept;
}

void TCloneForm::SetUpRemoval() {
    removal_ = std::make_unique<RemovalController>();
    connect(removal_.get(), &RemovalController::Advanced, this, [this](int files) {
        if (removalProgress_) removalProgress_->ShowDone(files);
    });
    connect(removal_.get(), &RemovalController::Finished, this, &TCloneForm::EndRemoval);
}

bool TCloneForm::RemovalInProgress() const {
    return removal_->Running();
}

void TCloneForm::StartRemoval(ActRequest request, int checked) {
    std::vector<CheckedGroup> groups = CheckedGroups(Files().Result());
    const bool trusted = TrustCatalogues(groups, request.act);
    if (!OpenJournalFor(request)) return;
    repaintSuspended_ = std::make_unique<RepaintSuspended>(*FilesListView);
    removalProgress_ =
        std::make_unique<RemovalProgress>(this, request.act, checked, RemovalProgressDelay);
    removalProgress_->OnCancel([this] { removal_->Cancel(); });
    // Removal->Protect and Linking->Protect were told the protected folders: the walk to each
    // file refuses them too.
    keptBesideCatalogues_ = KeepBesideCatalogues(groups, trusted);
    removal_->Start(std::move(groups), request, *Removal, *Linking);
    RemovalBusyDisplay(true);
}

// Called by the removal's controller on the window thread; a failure that stopped it short is
// shown once the files it dealt with are told.
void TCloneForm::EndRemoval() {
    RemovalRun run = removal_->TakeRun();
    const std::string cleanup = journal_ ? journal_->Id() : std::string();
    CloseJournal();
    if (!run.folders.empty()) TakeFolderOutcomes(run);
    ActTally tally = TallyOutcomes(Files(), run.request, run.groups, run.outcomes);
    if (!tally.done.empty())
        rowsOfCleanups_[cleanup] = GroupsLeaving(
            Files().Result(), std::vector<std::size_t>(tally.done.begin(), tally.done.end()));
    tally.stayed += keptBesideCatalogues_;
    tally.dealtWith += keptBesideCatalogues_;
    removalProgress_->ShowDone(tally.dealtWith);
    const int left = removalProgress_->Left();
    removalProgress_.reset();
    repaintSuspended_.reset();
    RemovalBusyDisplay(false);
    DropRows(tally.done);
    if (Replaces(run.request.act))
        NoteLinking(run.request.act, tally, left);
    else
        NoteRemoval(run.request.act, static_cast<int>(tally.done.size()), tally.freed, tally.stayed,
                    left);
    if (const int trashed = TrashedOnTrust(run); trashed > 0 && run.request.act == CopyAct::Remove)
        news_ +=
            QStringLiteral("; %1 of them moved to the trash, trusting the catalogue").arg(trashed);
    if (!run.folders.empty()) NoteFolderRemoval(run);
    if (run.failure) {
        try {
            std::rethrow_exception(run.failure);
        } catch (...) {
            ShowCurrentException();
        }
    }
    ShowCounts();
    KeepFocusVisible();
    emit RemovalEnded();
    if (closeRequested_) close();
}

void TCloneForm::RemovalBusyDisplay(bool busy) {
    for (QToolButton* button : ToolButtons()) button->setEnabled(!busy);
    EnableRemovalCommands();
}

}  // namespace vz
