// A removal or replacement of the checked files under way: its thread takes the groups from the
// list, which stays as it is meanwhile, acts on them while the window answers, and tallies
// their outcomes; the rows go once it is done.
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
#include "ui/ResultsController.h"
#include "ui/UserDialogs.h"
#include "ui/VevizodavApplication.h"

namespace vz {

// A replacement needs the copy here, so only a removal or a move to the trash asks; No, the
// default, keeps the files.
bool TCloneForm::TrustCatalogues(CopyAct act) {
    if (Replaces(act)) return false;
    const BesideCatalogues found = FindBesideCatalogues(Files().Result());
    if (found.drives.empty()) return false;
    QStringList names;
    for (const std::string& drive : found.drives) names.push_back(QString::fromStdString(drive));
    const QString drives = names.join(QStringLiteral(", "));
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
    const bool trusted = TrustCatalogues(request.act);
    if (!OpenJournalFor(request)) return;
    repaintSuspended_ = std::make_unique<RepaintSuspended>(*FilesListView);
    removalProgress_ =
        std::make_unique<RemovalProgress>(this, request.act, checked, RemovalProgressDelay);
    removalProgress_->OnCancel([this] { removal_->Cancel(); });
    // Removal->Protect and Linking->Protect were told the protected folders: the walk to each
    // file refuses them too. The thread reads the list: no mark changes until it ends.
    removal_->Start(Files().Result(), request, trusted, *Removal, *Linking);
    Files().SetFrozen(true);
    RemovalBusyDisplay(true);
}

// Called by the removal's controller on the window thread; a failure that stopped it short is
// shown once the files it dealt with are told.
void TCloneForm::EndRemoval() {
    RemovalRun run = removal_->TakeRun();
    const ActTally& tally = run.tally;
    const std::string cleanup = journal_ ? journal_->Id() : std::string();
    CloseJournal();
    Files().SetFrozen(false);
    Files().SetKeptReasons(tally.kept);
    if (!run.folders.empty()) TakeFolderOutcomes(run);
    if (!tally.done.empty())
        rowsOfCleanups_[cleanup] = GroupsLeaving(
            Files().Result(), std::vector<std::size_t>(tally.done.begin(), tally.done.end()));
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
    if (run.trashedOnTrust > 0 && run.request.act == CopyAct::Remove)
        news_ += QStringLiteral("; %1 of them moved to the trash, trusting the catalogue")
                     .arg(run.trashedOnTrust);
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
