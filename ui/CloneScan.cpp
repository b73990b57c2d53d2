// The scan command: walk every listed folder, then list the duplicate groups, with the busy
// panel showing the walk and offering Cancel.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <optional>

#include "cache/ChecksumCache.h"
#include "grouping/ListDuplicates.h"
#include "platform/FreeMemory.h"
#include "results/Protection.h"
#include "search/FiltersText.h"
#include "search/ScanPipeline.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/ScanStatus.h"
#include "ui/UserDialogs.h"
#include "walk/ScanFolder.h"

namespace vz {

// Shows a running scan in the window. The walk reports every folder and file, and the
// comparing its bytes several times a second, but the panels, the status bar and the list are
// refreshed at display rate: repainting once per small file would take longer than reading it.
class ScanDisplay final : public ScanObserver, public GroupingObserver {
public:
    explicit ScanDisplay(TCloneForm& form) : form_(form) {
        QObject::connect(&refreshTimer_, &QTimer::timeout, &refreshTimer_, [this] { Refresh(); });
        refreshTimer_.start(kRefreshIntervalMs);
    }

    void ShowFolder(const std::string& path) override {
        folder_ = path;
        ++foldersShown_;
        changed_ = true;
    }

    void Skipped(const std::string& path, int error) override {
        form_.skipped_.push_back(path + ": " + SkipReasonText(error));
    }
    // Listed with the files skipped: the scan went on without it.
    void Warning(const std::string& text) override { form_.skipped_.push_back(text); }

    void FolderMissing(const std::string& path) override {
        form_.skipped_.push_back(path + ": listed folder not found");
        ++form_.foldersMissing_;
    }

    void ShowFile(const std::string& name) override {
        file_ = name;
        ++filesShown_;
        changed_ = true;
        if (form_.fileShownHook_) form_.fileShownHook_(name);
    }

    // Each stage of comparing (the ends of large files, then whole files) counts its own
    // files and bytes, so the rate is timed afresh when a new stage begins.
    void ShowComparing(const CompareProgress& progress) override {
        const bool newStage = !sinceComparing_.isValid() || progress.files != comparing_.files ||
                              progress.bytesTotal != comparing_.bytesTotal ||
                              progress.bytesDone < comparing_.bytesDone;
        if (newStage) {
            sinceComparing_.start();
            bytesBeforeTiming_ = progress.bytesDone;
        }
        comparing_ = progress;
        changed_ = true;
        if (form_.comparingShownHook_) form_.comparingShownHook_(progress);
    }

    void ProcessPendingEvents() override { LetEventsThrough(); }

    bool ScanRunning() override { return form_.ScanRunning(); }

    // The grouping's bar takes the whole panel, without words.
    void SetProgressVisible(bool visible) override {
        if (!visible) ShowRows();
        grouping_ = visible;
        if (visible) form_.ShowScanStatus({});
        form_.ShowScanProgress(visible ? std::optional<int>(0) : std::nullopt);
    }

    void SetProgress(int percent) override {
        form_.ProgressBar->setValue(percent);
        LetEventsThrough();
    }

private:
    static constexpr int kRefreshIntervalMs = 16;
    static constexpr int kEventIntervalMs = 4;

    // Every point the walk and the grouping offer lets events through, unless that was done
    // less than a few milliseconds ago: the walk offers about three turns per file, and each
    // turn of the event loop costs a tenth of a small file's scan. Nobody notices a click
    // answered 4 ms later.
    void LetEventsThrough() {
        if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventIntervalMs) return;
        QCoreApplication::processEvents();
        sinceEvents_.start();
    }

    void Refresh() {
        if (changed_ && !grouping_) {
            if (sinceComparing_.isValid()) {
                ShowComparingStatus();
            } else {
                ShowListingStatus();
            }
        }
        changed_ = false;
        ShowRows();
    }

    void ShowListingStatus() {
        form_.PathPanel->setText(QString::fromUtf8(folder_));
        form_.FileNamePanel->setText(QString::fromUtf8(file_));
        form_.ShowScanStatus(ListingText(filesShown_, foldersShown_));
    }

    // No folder or file is being listed any more; the busy panel says what is read instead.
    void ShowComparingStatus() {
        const std::uint64_t bytesTimed = comparing_.bytesDone - bytesBeforeTiming_;
        const double seconds = static_cast<double>(sinceComparing_.elapsed()) / 1000;
        // A file that grew since it was listed reads more than was counted for it.
        const std::uint64_t bytesLeft =
            comparing_.bytesTotal - std::min(comparing_.bytesDone, comparing_.bytesTotal);
        const std::optional<double> left = SecondsLeft(bytesTimed, seconds, bytesLeft);
        form_.PathPanel->setText(ComparedFilesText(comparing_.files));
        form_.FileNamePanel->setText(BytesReadText(comparing_, left, form_.format_));
        form_.ShowScanStatus(ComparingText(comparing_, left, form_.format_));
        form_.ShowScanProgress(PercentRead(comparing_));
    }

    // The last checked file the grouping added becomes the selected row.
    void ShowRows() {
        const std::vector<ResultFile>& files = form_.Files().Result().files;
        for (; seenFiles_ < files.size(); ++seenFiles_)
            if (files[seenFiles_].checked) selectedRow_ = static_cast<int>(seenFiles_);
        form_.Files().Flush();
        if (selectedRow_ >= 0) form_.SelectFileRow(selectedRow_);
    }

    TCloneForm& form_;
    QTimer refreshTimer_;
    QElapsedTimer sinceEvents_;
    std::string folder_, file_;
    std::size_t filesShown_ = 0, foldersShown_ = 0;
    CompareProgress comparing_;
    QElapsedTimer sinceComparing_;  // valid once comparing began; restarted at each stage
    std::uint64_t bytesBeforeTiming_ = 0;
    bool changed_ = false;
    bool grouping_ = false;
    int selectedRow_ = -1;
    std::size_t seenFiles_ = 0;
};

void TCloneForm::ScanToolButtonClick() {
    ShowPage(TabSheet2);
    if (FolderListView->rowCount() == 0) {
        Dialogs().Information(this, QStringLiteral("Please select one Folder."));
        return;
    }
    BusyDisplay();
    ClearResults();
    Files().Result().Protect(ProtectedFolderPaths());
    FocusCancelButton();
    try {
        FindDuplicates(FolderRowPaths());
        Files().ShowCopiesReordered();
        Files().DropProtectedGroups();
        if (Settings.OnlyProtected) Files().KeepOnlyProtectedGroups();
        Files().Mark(CheckBesideProtectedCopies);
    } catch (...) {
        IdleDisplay();
        throw;
    }
    IdleDisplay();
}

void TCloneForm::CancelButtonClick() {
    LogPanel->hide();
}

bool TCloneForm::ScanRunning() const {
    return !LogPanel->isHidden();
}

// One display serves both stages, so its refresh timer and event pacing run on unbroken.
void TCloneForm::FindDuplicates(const std::vector<std::string>& folders) {
    ScanDisplay display(*this);
    ScanPipeline pipeline(Settings, display, display);
    // Opened aside: a lock held by another program must not stop the window.
    if (Settings.UseCache) pipeline.UseCache(OpenChecksumCacheAside(DefaultCacheFolder()));
    scanOutcome_ = pipeline.Run(folders, Lists, Files().Result());
    // The rows hold all that removal and the views need; the records were as large again.
    Lists.Clear();
    GiveBackFreeMemory();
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
    Files().Clear();
    sortColumn_ = -1;  // a new scan lists its groups as it finds them
    ShowSortIndicator();
}

void TCloneForm::FocusCancelButton() {
    if (ScanRunning() && CancelButton->isVisibleTo(this) && CancelButton->isEnabled())
        CancelButton->setFocus();
}

void TCloneForm::SelectFileRow(int row) {
    FilesListView->selectionModel()->select(
        Files().index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace vz
