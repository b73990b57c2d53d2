// The Duplicate Folders page: the folder groups of the last scan, the kept folder first in
// each; a double-click on a folder shows its files on the Duplicate Files page, and its pop-up
// menu removes the checked folders through the file list's removal.
#include <QAction>
#include <QHeaderView>
#include <algorithm>
#include <unordered_map>

#include "removal/FolderRemoval.h"
#include "results/ResultTexts.h"
#include "ui/CheckedFiles.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/FoldersModel.h"
#include "ui/ListRowDelegate.h"
#include "ui/RemovalController.h"
#include "ui/RemovalProgress.h"
#include "ui/UserDialogs.h"

namespace vz {

namespace {

// Sets up the folder groups' view and its menu, and carries the checked folders through a removal.
// Each menu act ends in RemoveCheckedFolders, which asks the user, plans the files of each folder
// and starts removal_, then returns while the run goes on. TakeFolderOutcomes and
// NoteFolderRemoval take the finished RemovalRun and bring its results to the folder rows and the
// status text. The removal shares its progress window, journal and frozen file list with the
// removal of checked files, so one run at a time is allowed.
constexpr int kFoldersColumnWidths[FoldersModel::ColumnCount] = {420, 70, 60, 100, 100, 300};

// One takes the singular and any other number the plural: "1 folder", "0 folders".
QString Counted(std::uint64_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

}  // namespace

void TCloneForm::SetUpFolderGroups() {
    for (int column = 0; column < FoldersModel::ColumnCount; ++column)
        FoldersListView->setColumnWidth(column, kFoldersColumnWidths[column]);
    FoldersListView->setTextElideMode(Qt::ElideMiddle);
    // The folder column takes whatever width the others leave, so its entry in
    // kFoldersColumnWidths gives way to the stretch.
    FoldersListView->horizontalHeader()->setSectionResizeMode(FoldersModel::FolderColumn,
                                                              QHeaderView::Stretch);
    FoldersListView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FoldersListView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Read once from the file list, so both pages have rows of one height; a later change there
    // does not reach this view.
    const int rowHeight = FilesListView->verticalHeader()->defaultSectionSize();
    FoldersListView->verticalHeader()->setMinimumSectionSize(rowHeight);
    FoldersListView->verticalHeader()->setDefaultSectionSize(rowHeight);
    FoldersListView->setItemDelegate(new ListRowDelegate(
        FoldersListView, [this](QStyleOptionViewItem& option, const QModelIndex& index) {
            // The model decides which rows are shaded; the delegate only asks it, row by row,
            // while painting.
            ShadeRow(option, index.data(FoldersModel::ShadeRole).toInt() == 1);
        }));
    connect(FoldersListView, &QAbstractItemView::doubleClicked, this,
            [this] { RunHandler(&TCloneForm::FoldersListViewDblClick); });
    auto* deleteFolders = new QAction(QStringLiteral("Delete Checked Folders"), FoldersListView);
    deleteFolders->setObjectName(QStringLiteral("DeleteCheckedFolders1"));
    auto* trashFolders =
        new QAction(QStringLiteral("Move Checked Folders to Trash"), FoldersListView);
    trashFolders->setObjectName(QStringLiteral("TrashCheckedFolders1"));
    auto* linkFolders = new QAction(
        QStringLiteral("Replace Checked Folders' Files with Hard Links"), FoldersListView);
    linkFolders->setObjectName(QStringLiteral("LinkCheckedFolders1"));
    auto* cloneFolders =
        new QAction(QStringLiteral("Replace Checked Folders' Files with Clones"), FoldersListView);
    cloneFolders->setObjectName(QStringLiteral("CloneCheckedFolders1"));
    // The menu shows the actions in the order they are added here, the trash before the permanent
    // delete. The view is their parent and owns them; addAction alone would not take ownership.
    FoldersListView->addAction(trashFolders);
    FoldersListView->addAction(deleteFolders);
    FoldersListView->addAction(linkFolders);
    FoldersListView->addAction(cloneFolders);
    On(linkFolders, &QAction::triggered, &TCloneForm::LinkCheckedFolders1Click);
    On(cloneFolders, &QAction::triggered, &TCloneForm::CloneCheckedFolders1Click);
    FoldersListView->setContextMenuPolicy(Qt::ActionsContextMenu);
    On(deleteFolders, &QAction::triggered, &TCloneForm::DeleteCheckedFolders1Click);
    On(trashFolders, &QAction::triggered, &TCloneForm::TrashCheckedFolders1Click);
}

void TCloneForm::DeleteCheckedFolders1Click() {
    RemoveCheckedFolders(CopyAct::Remove);
}

void TCloneForm::TrashCheckedFolders1Click() {
    RemoveCheckedFolders(CopyAct::Trash);
}

void TCloneForm::LinkCheckedFolders1Click() {
    RemoveCheckedFolders(CopyAct::HardLink);
}

void TCloneForm::CloneCheckedFolders1Click() {
    RemoveCheckedFolders(CopyAct::Reflink);
}

// Nothing is touched until the user has agreed and the journal is open; a refusal at either step
// returns with the list still usable. After StartFolders the run goes on by itself, so what it
// needs is handed over here: the list's result, the planned folders, the request and both the
// Removal and Linking objects.
void TCloneForm::RemoveCheckedFolders(CopyAct act) {
    if (scanInProgress_ || RemovalInProgress()) return;
    if (FolderGroupsModel().Checked().folders == 0) {
        Dialogs().Information(this, QStringLiteral("Please check some folders to remove."));
        return;
    }
    if (!ConfirmFolderRemoval(act)) return;
    ActRequest request;
    request.act = act;
    if (!OpenJournalFor(request)) return;
    // The walk to each file refuses them too.
    Removal->Protect(Files().Result().ProtectedFolders());
    Linking->Protect(Files().Result().ProtectedFolders());
    std::vector<CheckedFolder> folders = PlanFolderRemoval(
        Files().Result(), FolderGroupsModel().Census(), FolderGroupsModel().Groups(), true);
    // The progress counts files, not folders: two folders of 3 and 5 files make 8. It is summed
    // here because the folders are moved into the run below and are empty afterwards.
    int files = 0;
    for (const CheckedFolder& folder : folders) files += static_cast<int>(folder.files.size());
    repaintSuspended_ = std::make_unique<RepaintSuspended>(*FilesListView);
    removalProgress_ = std::make_unique<RemovalProgress>(this, act, files, RemovalProgressDelay);
    // Connected before the run starts, so a Cancel has somewhere to go from the first file on.
    removalProgress_->OnCancel([this] { removal_->Cancel(); });
    removal_->StartFolders(Files().Result(), std::move(folders), request, *Removal, *Linking);
    // The run works from the result of this list, so its rows must not change until the run ends.
    Files().SetFrozen(true);
    RemovalBusyDisplay(true);
}

// How many folders, files and bytes go. No is the default for a permanent delete.
bool TCloneForm::ConfirmFolderRemoval(CopyAct act) {
    const FoldersModel::CheckedCounts counts = FolderGroupsModel().Checked();
    // Hard links and clones leave every folder and path in place, so they get a question of their
    // own that speaks of replaced files, not of folders that go.
    if (Replaces(act)) {
        const bool hard = act == CopyAct::HardLink;
        return Dialogs().AskYesNo(
            this,
            hard ? QStringLiteral("Replace the files of the checked folders with hard links?")
                 : QStringLiteral("Replace the files of the checked folders with clones?"),
            QStringLiteral("%1 with %2 (%3): each file is replaced by %4 its copy in the "
                           "folder that stays, once found the same byte for byte; the folders "
                           "and every path stay.")
                .arg(Counted(static_cast<std::uint64_t>(counts.folders), "folder", "folders"),
                     Counted(counts.files, "file", "files"),
                     QString::fromUtf8(
                         FormatFileSize(static_cast<std::int64_t>(counts.bytes), format_)),
                     hard ? QStringLiteral("a hard link to") : QStringLiteral("a clone of")),
            false);
    }
    const QString question = act == CopyAct::Remove
                                 ? QStringLiteral("Delete the checked folders permanently?")
                                 : QStringLiteral("Move the checked folders to the trash?");
    const QString details =
        QStringLiteral(
            "%1 with %2 (%3) will be %4. Each file goes only once found the same, "
            "byte for byte, as its copy in the folder that stays; a file that is "
            "not stays, and so does its folder.")
            .arg(
                Counted(static_cast<std::uint64_t>(counts.folders), "folder", "folders"),
                Counted(counts.files, "file", "files"),
                QString::fromUtf8(FormatFileSize(static_cast<std::int64_t>(counts.bytes), format_)),
                act == CopyAct::Remove ? QStringLiteral("deleted permanently")
                                       : QStringLiteral("moved to the trash"));
    // The last argument makes No the default button: true for a permanent delete, false for the
    // trash, as for the replacements above.
    return Dialogs().AskYesNo(this, question, details, act == CopyAct::Remove);
}

// Each file of the list that was acted on becomes a group of its own with its counterpart, so
// its row goes, or says why it stayed, as after a removal of checked files.
void TCloneForm::TakeFolderOutcomes(const RemovalRun& run) {
    // After a replacement the folders are all still there by intent, so none of them gets a reason
    // for having stayed.
    if (Replaces(run.request.act)) return;
    // Outcome k belongs to folder k, so both lists must keep the same order. The loop ends with
    // the outcomes: a folder the run did not get to has none and gets no reason.
    for (std::size_t k = 0; k < run.folderOutcomes.size(); ++k)
        if (!run.folderOutcomes[k].gone)
            FolderGroupsModel().SetKeptReason(run.folders[k].path, run.folderOutcomes[k].reason);
}

// Adds to news_, which NoteRemoval sets anew with the count of files; it must therefore run after
// that, or its words are lost.
void TCloneForm::NoteFolderRemoval(const RemovalRun& run) {
    if (Replaces(run.request.act)) return;  // every folder stays
    int gone = 0;
    for (const FolderOutcome& outcome : run.folderOutcomes) gone += outcome.gone ? 1 : 0;
    // Counted from the folders planned, not from the outcomes, so a folder without an outcome
    // counts as stayed. With 5 folders planned and 3 outcomes, 2 of them gone, the text ends in "2
    // folders removed, 3 folders stayed".
    const int stayed = static_cast<int>(run.folders.size()) - gone;
    news_ += QStringLiteral("; %1 %2").arg(
        Counted(static_cast<std::uint64_t>(gone), "folder", "folders"),
        run.request.act == CopyAct::Remove ? QStringLiteral("removed")
                                           : QStringLiteral("moved to the trash"));
    if (stayed > 0)
        news_ += QStringLiteral(", %1 stayed (see the Duplicate Folders page)")
                     .arg(Counted(static_cast<std::uint64_t>(stayed), "folder", "folders"));
}

void TCloneForm::FoldersListViewDblClick() {
    const QModelIndex current = FoldersListView->currentIndex();
    if (!current.isValid()) return;
    // The folder's path becomes the filter text, in place of whatever the user had typed there,
    // and that narrows the file list to it. The view's row is used as the model's row, so the view
    // must show the model's rows in the model's own order.
    FilterEdit->setText(QString::fromUtf8(FolderGroupsModel().Member(current.row()).path));
    ShowPage(TabSheet2);
    FilesListView->setFocus();
}

}  // namespace vz
