// Catalogues in the window: one written of a listed folder, and catalogue rows in the folder
// list, whose copies the scan matches by SHA-256 and lists beside the local ones.
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QStringList>
#include <QTimer>

#include "catalog/CatalogueFile.h"
#include "ui/CatalogueJob.h"
#include "ui/CloneUnit.h"
#include "ui/UserDialogs.h"
#include "ui/VevizodavApplication.h"

namespace vz {

namespace {

// Hands a listed folder to catalogueJob_, which a timer polls while it writes and which reports
// its end by signal, and adds existing catalogues to FolderListView as rows among the folders. A
// row counts as a catalogue by the file stored under CatalogueRole, not by its text, and
// IsCatalogueRow is how the folder code tells the two kinds apart. SetUpCatalogues has to run
// before CatalogueFolder1Click, which uses the job and the timer made there.
constexpr int CatalogueRole = Qt::UserRole + 1;  // the catalogue's file; none on a folder row

QString LabelsOf(const std::vector<std::string>& labels) {
    QStringList texts;
    for (const std::string& label : labels) texts.push_back(QString::fromUtf8(label));
    return texts.join(QStringLiteral(", "));
}

}  // namespace

void TCloneForm::SetUpCatalogues() {
    catalogueJob_ = new CatalogueJob(this);
    catalogueTimer_ = new QTimer(this);
    // Five looks a second at the job's count; the timer runs from the click that starts the job
    // until its Finished signal.
    catalogueTimer_->setInterval(200);
    connect(catalogueTimer_, &QTimer::timeout, this, [this] {
        news_ = QStringLiteral("Writing the catalogue: %1 files").arg(catalogueJob_->FilesSeen());
        ShowCounts();
    });
    connect(catalogueJob_, &CatalogueJob::Finished, this,
            [this](bool written, const QString& outcome) {
                catalogueTimer_->stop();
                news_ = outcome;
                ShowCounts();
                if (!written) Dialogs().Error(this, ApplicationTitle, outcome);
                emit CatalogueWritten();
            });
}

void TCloneForm::CatalogueFolder1Click() {
    ShowPage(TabSheet1);
    const int row = FolderListView->currentRow();
    if (row < 0 || IsCatalogueRow(row)) {
        Dialogs().Information(this, QStringLiteral("Please select one Folder."));
        return;
    }
    if (catalogueJob_->Running()) return;
    QString file;
    if (!Dialogs().ChooseCatalogue(this, QStringLiteral("Catalogue Folder"), true, file)) return;
    news_ = QStringLiteral("Writing the catalogue: 0 files");
    ShowCounts();
    // Started ahead of the job, so that a Finished that comes at once still finds a running timer
    // to stop. The other way round, the timer would go on and write over the outcome.
    catalogueTimer_->start();
    catalogueJob_->Start(QFile::encodeName(file).toStdString(), FolderRowPath(row), Settings);
}

// Not while a scan runs, as with a folder: the scan matches the rows it started with.
void TCloneForm::AddCatalogue1Click() {
    ShowPage(TabSheet1);
    if (scanInProgress_) return;
    QString file;
    if (!Dialogs().ChooseCatalogue(this, QStringLiteral("Add Catalogue"), false, file)) return;
    for (int row = 0; row < FolderListView->rowCount(); ++row) {
        // Compared as encoded bytes, the form CatalogueRowFile returns. A catalogue already in the
        // list gets no second row; its row becomes the current one.
        if (CatalogueRowFile(row) == QFile::encodeName(file).toStdString()) {
            FolderListView->setCurrentCell(row, 0);
            return;
        }
    }
    CatalogueFile catalogue;
    std::vector<std::string> labels;
    // Opened for its labels before a row exists, so a file that fails either step leaves the list
    // as it was.
    if (!catalogue.Open(QFile::encodeName(file).toStdString(), CatalogueFile::Mode::Read) ||
        !catalogue.Labels(labels)) {
        Dialogs().Error(this, ApplicationTitle,
                        QStringLiteral("The catalogue cannot be read: %1")
                            .arg(QString::fromUtf8(catalogue.Error())));
        return;
    }
    AppendCatalogueRow(file, LabelsOf(labels));
}

// Labels Photos and Music in trip.cat read as "Photos, Music (catalogue trip.cat)". Both texts go
// in with one arg call, so a label that itself holds %2 is not filled in.
void TCloneForm::AppendCatalogueRow(const QString& file, const QString& labels) {
    const int row = FolderListView->rowCount();
    FolderListView->insertRow(row);
    // A label may read as a folder: the catalogue's own name tells the row from one.
    auto* item = new QTableWidgetItem(
        QStringLiteral("%1 (catalogue %2)").arg(labels, QFileInfo(file).fileName()));
    item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
    // Folder rows keep their protection under Qt::UserRole, one below this role, so the two cannot
    // be mistaken for each other.
    item->setData(CatalogueRole, file);
    item->setIcon(QIcon(QStringLiteral(":/icons/catalogue.svg")));
    item->setToolTip(QStringLiteral("Catalogue %1: its copies are matched by SHA-256 and never "
                                    "acted on")
                         .arg(file));
    FolderListView->setItem(row, 0, item);
    FolderListView->setCurrentCell(row, 0);
}

bool TCloneForm::IsCatalogueRow(int row) const {
    return !CatalogueRowFile(row).empty();
}

// Empty for a row without an item and for a folder row, where the unset role reads as an empty
// string.
std::string TCloneForm::CatalogueRowFile(int row) const {
    const QTableWidgetItem* item = FolderListView->item(row, 0);
    return item ? QFile::encodeName(item->data(CatalogueRole).toString()).toStdString()
                : std::string();
}

std::vector<std::string> TCloneForm::CatalogueRowFiles() const {
    std::vector<std::string> files;
    for (int row = 0; row < FolderListView->rowCount(); ++row)
        if (IsCatalogueRow(row)) files.push_back(CatalogueRowFile(row));
    return files;
}

}  // namespace vz
