// A removal or replacement of the checked files under way: its thread acts on copies of the
// groups while the window answers, and the rows go once it is done.
#include <string>
#include <vector>

#include "removal/CleanupJournal.h"
#include "removal/CopyAct.h"
#include "results/ScanResult.h"
#include "ui/CheckedFiles.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/RemovalController.h"
#include "ui/RemovalProgress.h"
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

}  // namespace

// Takes out the groups whose only copies that stay are on an absent drive, their checked files
// kept with the reason; returns how many were kept.
int TCloneForm::KeepBesideCatalogues(std::vector<CheckedGroup>& groups) {
    int kept = 0;
    std::vector<CheckedGroup> acted;
    for (CheckedGroup& group : groups) {
        const std::string drive = OnlyCatalogueStays(Files().Result(), group.planned);
        if (drive.empty()) {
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
    if (!OpenJournalFor(request)) return;
    repaintSuspended_ = std::make_unique<RepaintSuspended>(*FilesListView);
    removalProgress_ =
        std::make_unique<RemovalProgress>(this, request.act, checked, RemovalProgressDelay);
    removalProgress_->OnCancel([this] { removal_->Cancel(); });
    // Removal->Protect and Linking->Protect were told the protected folders: the walk to each
    // file refuses them too.
    std::vector<CheckedGroup> groups = CheckedGroups(Files().Result());
    keptBesideCatalogues_ = KeepBesideCatalogues(groups);
    removal_->Start(std::move(groups), request, *Removal, *Linking);
    RemovalBusyDisplay(true);
}

// Called by the removal's controller on the window thread; a failure that stopped it short is
// shown once the files it dealt with are told.
void TCloneForm::EndRemoval() {
    RemovalRun run = removal_->TakeRun();
    const std::string cleanup = journal_ ? journal_->Id() : std::string();
    CloseJournal();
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
