// The scan command: walk every listed folder, then list the duplicate groups, with the busy
// panel showing the walk and offering Cancel.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstring>

#include "search/ListDuplicates.h"
#include "search/ScanFolder.h"
#include "search/ScanPipeline.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/UserDialogs.h"

namespace vz {

// Shows a running scan in the window. The walk reports every folder and file, but the panels
// and the list are refreshed at display rate: repainting once per small file would take
// longer than reading it.
class ScanDisplay final : public ScanObserver, public GroupingObserver {
public:
    explicit ScanDisplay(TCloneForm& form) : form_(form) {
        QObject::connect(&refreshTimer_, &QTimer::timeout, &refreshTimer_, [this] { Refresh(); });
        refreshTimer_.start(kRefreshIntervalMs);
    }

    void ShowFolder(const std::string& path) override {
        folder_ = path;
        namesChanged_ = true;
    }

    void Skipped(const std::string& path, int error) override {
        form_.skipped_.push_back(path + ": " + SkipReasonText(error));
    }

    void ShowFile(const std::string& name) override {
        file_ = name;
        namesChanged_ = true;
        if (form_.fileShownHook_) form_.fileShownHook_(name);
    }

    void ProcessPendingEvents() override { LetEventsThrough(); }

    bool ScanRunning() override { return form_.ScanRunning(); }

    void AddRow(ResultRow row) override {
        const bool selects = row.Checked;
        form_.Files().Append(std::move(row));
        if (selects) selectedRow_ = form_.Files().AppendedCount() - 1;
    }

    void SetProgressVisible(bool visible) override {
        if (!visible) ShowRows();
        form_.ProgressBar->setVisible(visible);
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
        ShowNames();
        ShowRows();
    }

    void ShowNames() {
        if (!namesChanged_) return;
        namesChanged_ = false;
        form_.PathPanel->setText(QString::fromUtf8(folder_));
        form_.FileNamePanel->setText(QString::fromUtf8(file_));
    }

    void ShowRows() {
        form_.Files().Flush();
        if (selectedRow_ >= 0) form_.SelectFileRow(selectedRow_);
    }

    TCloneForm& form_;
    QTimer refreshTimer_;
    QElapsedTimer sinceEvents_;
    std::string folder_, file_;
    bool namesChanged_ = false;
    int selectedRow_ = -1;
};

void TCloneForm::ScanToolButtonClick() {
    ShowPage(TabSheet2);
    if (FolderListView->rowCount() == 0) {
        Dialogs().Information(this, QStringLiteral("Please select one Folder."));
        return;
    }
    BusyDisplay();
    ClearResults();
    FocusCancelButton();
    try {
        FindDuplicates(FolderRowPaths());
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
    ScanPipeline(Settings, format_, display, display).Run(folders, Lists);
    scanCancelled_ = !ScanRunning();
}

// Busy and idle are one switch each: everything a scan changes in the window is here.
void TCloneForm::BusyDisplay() {
    scanInProgress_ = true;
    SetToolButtonsEnabled(false);
    LogPanel->show();
    LogPanel->raise();
    FormResize();
}

void TCloneForm::IdleDisplay() {
    SetToolButtonsEnabled(true);
    PathPanel->clear();
    FileNamePanel->clear();
    LogPanel->hide();
    Files().Flush();
    scanInProgress_ = false;
    NoteScanEnded();
}

void TCloneForm::SetToolButtonsEnabled(bool enabled) {
    for (QToolButton* button : ToolButtons()) button->setEnabled(enabled);
    // The pop-up's commands that remove files go with the tool buttons, and their keys with
    // them: rows that come in while a scan runs are not the scan's last word.
    for (QAction* action : {MoveToTrash1, DeleteDuplicateFiles1}) action->setEnabled(enabled);
}

void TCloneForm::ClearResults() {
    removalNote_.clear();
    skipped_.clear();
    Files().Clear();
    Lists.Clear();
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
