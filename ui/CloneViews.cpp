// The result list seen another way: groups ordered by a column, filtered by a path text, and
// every file under one folder marked at once; the results controller does the work.
#include <QFile>
#include <QHeaderView>
#include <string>

#include "results/GroupViews.h"
#include "results/Protection.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/ResultsController.h"
#include "ui/UserDialogs.h"

namespace vz {

namespace {

QString GroupsText(std::int64_t count) {
    // A count of 1 gives "1 group"; 0 and 2 give "0 groups" and "2 groups".
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("group")
                                                             : QStringLiteral("groups"));
}

}  // namespace

void TCloneForm::SetUpResultViews() {
    connect(FilesListView->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) {
                // RunHandler is given a member function without arguments, so the column travels
                // in clickedColumn_ and must be stored before the call.
                clickedColumn_ = column;
                RunHandler(&TCloneForm::OrderByClickedColumn);
            });
    connect(FilterEdit, &QLineEdit::textChanged, this,
            [this] { RunHandler(&TCloneForm::FilterEditChange); });
    // The page opens on its list; Tab leads on to the filter.
    setTabOrder(FilesListView, FilterEdit);
}

void TCloneForm::OrderByClickedColumn() {
    FilesHeaderClick(clickedColumn_);
}

void TCloneForm::FilesHeaderClick(int column) {
    // An order asked for during a scan or a removal is dropped, not kept for later.
    // SortBySpaceToFree1Click comes through here too and meets the same guard, though it has
    // switched the page by then.
    if (scanInProgress_ || RemovalInProgress()) return;
    Results().OrderBy(column);
}

void TCloneForm::KeepGroupOrder() {
    Results().KeepOrder();
}

void TCloneForm::SortBySpaceToFree1Click() {
    ShowPage(TabSheet2);
    FilesHeaderClick(ResultsController::SpaceToFreeOrder);
}

void TCloneForm::FilterEditChange() {
    // Five rows give the range 0 to 4; an empty list gives 0 to -1, which holds no row.
    Results().ApplyFilter(0, Files().Count() - 1);
}

QString TCloneForm::HiddenCheckedNote() const {
    return Results().HiddenCheckedNote();
}

// Opens on the folder of the current row, where the user is looking.
bool TCloneForm::ChooseResultFolder(const QString& title, std::string& folder) {
    // A negative row means that no row is current; the dialog then starts from LastFolder.
    const int row = Results().CurrentRow();
    QString chosen =
        row >= 0 ? QString::fromUtf8(Files().Result().FolderOf(static_cast<std::size_t>(row)))
                 : LastFolder;
    if (!Dialogs().BrowseForFolder(this, title, chosen) || chosen.isEmpty()) return false;
    // The chosen text becomes the bytes the file system uses for names. The caller's string is
    // written only here, so a cancelled choice leaves it as it was.
    folder = QFile::encodeName(chosen).toStdString();
    return true;
}

void TCloneForm::CheckInFolder1Click() {
    ShowPage(TabSheet2);
    std::string folder;
    if (Files().Count() == 0 ||
        !ChooseResultFolder(QStringLiteral("Check the files under which folder?"), folder))
        return;
    bool keepOne = true;
    const std::vector<bool> shown = Results().ShownGroups();
    // The question comes up only when at least one group would lose its last unchecked copy;
    // otherwise keepOne stays true.
    if (const std::int64_t bare = GroupsLosingEveryCopy(Files().Result(), folder, shown);
        bare > 0) {
        const ConfirmAnswer answer = Dialogs().Confirm(
            this, QStringLiteral("Check every copy of %1 too?").arg(GroupsText(bare)),
            QStringLiteral("Every unchecked copy of %1 is under this folder. Yes checks them "
                           "all, so no copy of their content would be left; No leaves one "
                           "copy of each unchecked.")
                .arg(GroupsText(bare)),
            true);
        if (answer == ConfirmAnswer::Cancel) return;
        keepOne = answer != ConfirmAnswer::Yes;
    }
    // The lambda holds folder and keepOne by reference, so it has to run before this method
    // returns.
    MarkShown([&](ScanResult& result) { CheckInFolder(result, folder, keepOne); });
}

void TCloneForm::UncheckInFolder1Click() {
    ShowPage(TabSheet2);
    std::string folder;
    if (Files().Count() == 0 ||
        !ChooseResultFolder(QStringLiteral("Uncheck the files under which folder?"), folder))
        return;
    // No question is needed here: taking marks away cannot leave a group without an unchecked
    // copy.
    MarkShown([&](ScanResult& result) { UncheckInFolder(result, folder); });
}

}  // namespace vz
