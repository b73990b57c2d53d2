// A removal or replacement of the checked files under way: its thread takes the groups from the
// list, which stays as it is meanwhile, acts on them while the window answers, and tallies
// their outcomes; the rows go once it is done.
#include <string>
#include <vector>

#include "removal/CopyAct.h"
#include "results/ScanResult.h"
#include "ui/CheckedFiles.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/RemovalController.h"
#include "ui/RemovalProgress.h"
#include "ui/ResultsController.h"
#include "ui/VevizodavApplication.h"

namespace vz {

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
    // file refuses them too. The thread reads the list: no mark changes until it ends.
    removal_->Start(Files().Result(), request, *Removal, *Linking);
    Files().SetFrozen(true);
    RemovalBusyDisplay(true);
}

// Called by the removal's controller on the window thread; a failure that stopped it short is
// shown once the files it dealt with are told.
void TCloneForm::EndRemoval() {
    RemovalRun run = removal_->TakeRun();
    const ActTally& tally = run.tally;
    CloseJournal();
    Files().SetFrozen(false);
    Files().SetKeptReasons(tally.kept);
    removalProgress_->ShowDone(tally.dealtWith);
    const int left = removalProgress_->Left();
    removalProgress_.reset();
    repaintSuspended_.reset();
    RemovalBusyDisplay(false);
    Results().DropRows(tally.leaving);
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
