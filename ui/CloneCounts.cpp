// What the result list holds, at a glance: groups, files, the copies that stay and the bytes
// the checked files take, with the current row's group, in the status bar, or for a while
// what the last removal did; a word in the list area when a scan listed nothing.
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "results/GroupViews.h"
#include "results/ResultTexts.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/ResultsController.h"
#include "ui/ScanStatus.h"

namespace vz {

void TCloneForm::SetUpCounts() {
    NoDuplicatesPanel = new QLabel(QStringLiteral("No duplicate files were found."));
    NoDuplicatesPanel->setObjectName(QStringLiteral("NoDuplicatesPanel"));
    NoDuplicatesPanel->setAlignment(Qt::AlignCenter);
    NoDuplicatesPanel->setForegroundRole(QPalette::PlaceholderText);
    // Clicks and the pop-up menu still belong to the list underneath.
    NoDuplicatesPanel->setAttribute(Qt::WA_TransparentForMouseEvents);
    NoDuplicatesPanel->hide();
    auto* layout = new QVBoxLayout(FilesListView->viewport());
    layout->addWidget(NoDuplicatesPanel);
    CountsPanel->hide();

    // Check All sends one change per row; the text follows once they are all in.
    FilesModel* files = &Files();
    connect(files, &FilesModel::rowsInserted, this, &TCloneForm::ScheduleCountsRefresh);
    connect(files, &FilesModel::rowsRemoved, this, &TCloneForm::ScheduleCountsRefresh);
    connect(files, &FilesModel::dataChanged, this, &TCloneForm::ScheduleCountsRefresh);
    connect(files, &FilesModel::modelReset, this, &TCloneForm::ScheduleCountsRefresh);
    // At once, not with the text: a Delete right after a click on a box finds them on.
    connect(files, &FilesModel::dataChanged, this, &TCloneForm::EnableRemovalCommands);
    connect(files, &FilesModel::modelReset, this, &TCloneForm::EnableRemovalCommands);
    // The current row's group is told with the counts.
    connect(FilesListView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TCloneForm::ScheduleCountsRefresh);
    // The removal's news is old once the user marks anew or scans again.
    connect(files, &FilesModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.contains(Qt::CheckStateRole)) news_.clear();
            });
}

void TCloneForm::ScheduleCountsRefresh() {
    if (countsRefreshPending_) return;
    countsRefreshPending_ = true;
    QTimer::singleShot(0, this, &TCloneForm::ShowCounts);
}

QString TCloneForm::CountsText() const {
    if (scanInProgress_ || (!scanned_ && Results().Files().Count() == 0)) return {};
    QString text = scanOutcome_ == ScanOutcome::NothingCompared
                       ? QStringLiteral("Scan cancelled — nothing was compared")
                       : Results().CountsText();
    if (scanOutcome_ == ScanOutcome::Partial)
        text.prepend(QStringLiteral("Scan cancelled — the list is partial: "));
    const std::int64_t unread = static_cast<std::int64_t>(skipped_.size()) - foldersMissing_;
    if (foldersMissing_ > 0)
        text += QStringLiteral("; %1 not found")
                    .arg(Counted(foldersMissing_, "listed folder", "listed folders"));
    if (unread > 0)
        text += QStringLiteral("; %1 could not be read")
                    .arg(Counted(unread, "file or folder", "files or folders"));
    if (!skipped_.empty()) text += QStringLiteral(" (Skipped Files...)");
    return text;
}

// A trashed file still takes its room on the disk until the trash is emptied.
void TCloneForm::NoteRemoval(CopyAct act, int removed, std::int64_t bytes, int stayed, int left) {
    const QString files = Counted(removed, "file", "files");
    const QString size = QString::fromUtf8(FormatFileSize(bytes, format_));
    if (removed == 0) {
        news_ = act == CopyAct::Remove ? QStringLiteral("No file was removed")
                                       : QStringLiteral("No file was moved to the trash");
    } else if (act == CopyAct::Remove) {
        news_ = QStringLiteral("Removed %1, %2 freed").arg(files, size);
    } else {
        news_ = QStringLiteral(
                    "Moved %1 (%2) to the desktop's trash, where they can be restored; the "
                    "space is freed once the trash is emptied")
                    .arg(files, size);
    }
    if (stayed > 0)
        news_ += QStringLiteral("; %1 stayed (see %2)")
                     .arg(stayed)
                     .arg(QLatin1String(stayed == 1 ? "its tool tip" : "their tool tips"));
    news_ += LeftByCancel(left);
}

void TCloneForm::ShowCounts() {
    countsRefreshPending_ = false;
    // Both would not fit the panel of a narrow window: the counts wait under the news.
    const QString counts = CountsText();
    const QString news = scanInProgress_ ? scanStatus_ : news_;
    const QString text = news.isEmpty() ? counts : news;
    CountsPanel->setText(text);
    QString tip = news_.isEmpty() || scanInProgress_ ? QString() : counts;
    if (!tip.isEmpty() && news_ == newsDetailsFor_) tip = newsDetails_ + QLatin1Char('\n') + tip;
    CountsPanel->setToolTip(tip);
    SetStatusPanelShown(CountsPanel, !text.isEmpty());
    NoDuplicatesPanel->setText(scanOutcome_ == ScanOutcome::Partial
                                   ? QStringLiteral("Scan cancelled while comparing: the list "
                                                    "holds 0 groups.")
                                   : QStringLiteral("No duplicate files were found."));
    NoDuplicatesPanel->setVisible(scanFoundNothing_ && !scanInProgress_ && Files().Count() == 0);
    EnableRemovalCommands();
}

void TCloneForm::ShowFilters(const std::string& text) {
    FiltersLabel->setText(QString::fromStdString(text));
    FiltersLabel->setVisible(!text.empty());
}

void TCloneForm::ShowScanStatus(const QString& text) {
    scanStatus_ = text;
    ShowCounts();
}

// Called once the scan's handler has put the window back to idle.
void TCloneForm::NoteScanEnded() {
    scanned_ = true;
    scanStatus_.clear();
    // Nothing was compared, so nothing can be said about duplicates.
    scanFoundNothing_ = Files().Count() == 0 && scanOutcome_ != ScanOutcome::NothingCompared;
}

}  // namespace vz
