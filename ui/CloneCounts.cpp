// What the result list holds, at a glance: groups, duplicate files and the bytes the checked
// files take, in the status bar, or for a while what the last removal did; a word in the list
// area when a scan found nothing.
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "results/ResultTexts.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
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
    connect(filesModel_, &FilesModel::rowsInserted, this, &TCloneForm::ScheduleCountsRefresh);
    connect(filesModel_, &FilesModel::rowsRemoved, this, &TCloneForm::ScheduleCountsRefresh);
    connect(filesModel_, &FilesModel::dataChanged, this, &TCloneForm::ScheduleCountsRefresh);
    connect(filesModel_, &FilesModel::modelReset, this, &TCloneForm::ScheduleCountsRefresh);
    // The removal's news is old once the user marks anew or scans again.
    connect(filesModel_, &FilesModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.contains(Qt::CheckStateRole)) removalNote_.clear();
            });
}

void TCloneForm::ScheduleCountsRefresh() {
    if (countsRefreshPending_) return;
    countsRefreshPending_ = true;
    QTimer::singleShot(0, this, &TCloneForm::ShowCounts);
}

QString TCloneForm::CountsText() const {
    if (scanInProgress_ || (!scanned_ && filesModel_->Count() == 0)) return {};
    QString text = scanOutcome_ == ScanOutcome::NothingCompared
                       ? QStringLiteral("Scan cancelled — nothing was compared")
                       : ListCountsText();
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

QString TCloneForm::ListCountsText() const {
    const ResultCounts& counts = filesModel_->Counts();
    return QStringLiteral("%1, %2, %3 checked: %4 to free")
        .arg(Counted(counts.groups, "group", "groups"),
             Counted(counts.files, "duplicate file", "duplicate files"))
        .arg(counts.checked)
        .arg(QString::fromUtf8(FormatFileSize(counts.checkedBytes, format_)));
}

// A trashed file still takes its room on the disk until the trash is emptied.
void TCloneForm::NoteRemoval(RemovalAct act, int removed, std::int64_t bytes, int stayed,
                             int left) {
    const QString files = Counted(removed, "file", "files");
    const QString size = QString::fromUtf8(FormatFileSize(bytes, format_));
    removalNote_ = act == RemovalAct::Delete
                       ? QStringLiteral("Removed %1, %2 freed").arg(files, size)
                       : QStringLiteral(
                             "Moved %1 (%2) to the trash: the space comes back when "
                             "the trash is emptied")
                             .arg(files, size);
    if (stayed > 0)
        removalNote_ += QStringLiteral("; %1 stayed (see %2)")
                            .arg(stayed)
                            .arg(QLatin1String(stayed == 1 ? "its tool tip" : "their tool tips"));
    removalNote_ += LeftByCancel(left);
}

void TCloneForm::ShowCounts() {
    countsRefreshPending_ = false;
    // Both would not fit the panel of a narrow window: the counts wait under the news.
    const QString counts = CountsText();
    const QString news = scanInProgress_ ? scanStatus_ : removalNote_;
    const QString text = news.isEmpty() ? counts : news;
    CountsPanel->setText(text);
    CountsPanel->setToolTip(removalNote_.isEmpty() || scanInProgress_ ? QString() : counts);
    SetStatusPanelShown(CountsPanel, !text.isEmpty());
    NoDuplicatesPanel->setVisible(scanFoundNothing_ && !scanInProgress_ && Files().Count() == 0);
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
