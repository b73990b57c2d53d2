// The scan command: walk every listed folder, then list the duplicate groups, with the busy
// panel showing the walk and offering Cancel. The scan itself runs on its controller's thread.
#include <QShortcut>
#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "results/Protection.h"
#include "search/FiltersText.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/FoldersModel.h"
#include "ui/ResultsController.h"
#include "ui/ScanController.h"
#include "ui/ScanStatus.h"
#include "ui/UserDialogs.h"
#include "ui/VevizodavApplication.h"

namespace vz {

void TCloneForm::SetUpScan() {
    scan_ = std::make_unique<ScanController>();
    connect(scan_.get(), &ScanController::Progressed, this,
            [this] { ShowScanProgressOf(scan_->Shown()); });
    connect(scan_.get(), &ScanController::Finished, this, &TCloneForm::EndScan);
}

void TCloneForm::ScanToolButtonClick() {
    // A scan's rows still reaching the list are its own: the next one waits as for the scan.
    if (scanInProgress_ || RemovalInProgress()) return;
    ShowPage(TabSheet2);
    if (FolderListView->rowCount() == 0) {
        Dialogs().Information(this, QStringLiteral("Please select one Folder."));
        return;
    }
    BusyDisplay();
    ClearResults();
    FocusCancelButton();
    FindDuplicates(FolderRowPaths());
}

void TCloneForm::CancelButtonClick() {
    LogPanel->hide();
    scan_->Cancel();
}

bool TCloneForm::ScanRunning() const {
    return !LogPanel->isHidden();
}

void TCloneForm::FindDuplicates(const std::vector<std::string>& folders) {
    scanInProgress_ = true;
    ScanRun run;
    run.result.Protect(ProtectedFolderPaths());
    run.onlyProtected = Settings.OnlyProtected;
    run.catalogues = CatalogueRowFiles();
    scan_->Start(folders, Settings, std::exchange(Lists, CandidateLists{}), std::move(run));
}

// Called by the scan's controller on the window thread; a failure of the scan is shown here
// as any command's is.
void TCloneForm::EndScan() {
    auto run = std::make_shared<ScanRun>(scan_->TakeRun());
    skipped_ = std::move(run->skipped);
    foldersMissing_ = run->foldersMissing;
    scanOutcome_ = run->outcome;
    FolderGroupsModel().SetCensus(std::move(run->census));
    Results().ShowResult(std::move(run->result), std::move(run->folderGroups),
                         [this, run] { SettleScan(*run); });
}

void TCloneForm::SettleScan(const ScanRun& run) {
    try {
        if (run.failure) std::rethrow_exception(run.failure);
        Results().SettleResult(run.onlyProtected);
    } catch (...) {
        IdleDisplay();
        ShowCurrentException();
    }
    if (scanInProgress_) IdleDisplay();
    ShowCounts();
    KeepFocusVisible();
    emit ScanEnded();
    if (closeRequested_) close();
}

void TCloneForm::ShowScanProgressOf(const ScanProgress& progress) {
    // The grouping's bar takes the whole panel, without words.
    if (progress.grouping) {
        ShowScanStatus({});
        ShowScanProgress(progress.groupingPercent);
    } else if (progress.comparing) {
        ShowComparing(progress);
    } else {
        ShowListing(progress);
    }
}

void TCloneForm::ShowListing(const ScanProgress& progress) {
    PathPanel->setText(QString::fromUtf8(progress.folder));
    FileNamePanel->setText(QString::fromUtf8(progress.file));
    ShowScanStatus(ListingText(progress.files, progress.folders));
}

// No folder or file is being listed any more; the busy panel says what is read instead.
void TCloneForm::ShowComparing(const ScanProgress& progress) {
    const CompareProgress& compare = progress.compare;
    const std::uint64_t bytesTimed = compare.bytesDone - progress.bytesBeforeTiming;
    // A file that grew since it was listed reads more than was counted for it.
    const std::uint64_t bytesLeft =
        compare.bytesTotal - std::min(compare.bytesDone, compare.bytesTotal);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.stageStart)
            .count();
    const std::optional<double> left = SecondsLeft(bytesTimed, seconds, bytesLeft);
    PathPanel->setText(ComparedFilesText(compare.files));
    FileNamePanel->setText(BytesReadText(compare, left, format_));
    ShowScanStatus(ComparingText(compare, left, format_));
    ShowScanProgress(PercentRead(compare));
}

// Busy and idle are one switch each: everything a scan changes in the window is here.
void TCloneForm::BusyDisplay() {
    scanInProgress_ = true;
    ShowFilters(FiltersText(Settings));
    SetToolButtonsEnabled(false);
    LogPanel->show();
    LogPanel->raise();
    FormResize();
}

void TCloneForm::IdleDisplay() {
    PathPanel->clear();
    FileNamePanel->clear();
    LogPanel->hide();
    ShowScanProgress(std::nullopt);
    Files().Flush();
    scanInProgress_ = false;
    SetToolButtonsEnabled(true);
    NoteScanEnded();
}

void TCloneForm::SetToolButtonsEnabled(bool enabled) {
    for (QToolButton* button : ToolButtons()) button->setEnabled(enabled);
    // The pop-up's commands that remove files go with the tool buttons, and their keys with
    // them: rows that come in while a scan runs are not the scan's last word.
    EnableRemovalCommands();
    cancelKey_->setEnabled(!enabled);
}

void TCloneForm::ClearResults() {
    news_.clear();
    skipped_.clear();
    foldersMissing_ = 0;
    scanOutcome_ = ScanOutcome::Complete;
    Lists.Clear();
    Results().Clear();
    rowsOfCleanups_.clear();
}

void TCloneForm::FocusCancelButton() {
    if (ScanRunning() && CancelButton->isVisibleTo(this) && CancelButton->isEnabled())
        CancelButton->setFocus();
}

}  // namespace vz
