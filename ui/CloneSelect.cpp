// Selecting and deleting duplicates.
#include <QKeyEvent>
#include <QTableView>
#include <QToolTip>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "removal/EmptyFolders.h"
#include "removal/FileRemoval.h"
#include "results/ResultTexts.h"
#include "results/Selections.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/ResultsController.h"
#include "ui/UserDialogs.h"

namespace vz {

namespace {

// Space on several selected rows gives them all the mark the current row's box would take; on
// one row the list toggles it as ever.
class SpaceOnSelection final : public QObject {
public:
    SpaceOnSelection(QTableView& view, std::function<void(bool)> mark)
        : QObject(&view), view_(view), mark_(std::move(mark)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return false;
        if (view_.selectionModel()->selectedRows().size() < 2) return false;
        const QModelIndex current = view_.currentIndex();
        const QModelIndex box = current.siblingAtColumn(FilesModel::FileNameColumn);
        mark_(!current.isValid() || box.data(Qt::CheckStateRole).toInt() != Qt::Checked);
        return true;
    }

private:
    QTableView& view_;
    std::function<void(bool)> mark_;
};

}  // namespace

// Said where the user clicked, and gone with the next move, as a refused drop would be.
void TCloneForm::ShowCheckRefused(int row) {
    const QRect cell = FilesListView->visualRect(Files().index(row, FilesModel::FileNameColumn));
    QToolTip::showText(FilesListView->viewport()->mapToGlobal(cell.center()),
                       QStringLiteral("This file is in a protected folder and cannot be checked."),
                       FilesListView, cell);
}

void TCloneForm::CheckAll1Click() {
    ShowPage(TabSheet2);
    MarkShown(CheckAll);
}

void TCloneForm::UncheckAll1Click() {
    ShowPage(TabSheet2);
    MarkShown(UncheckAll);
}

void TCloneForm::SmartSelect1Click() {
    ShowPage(TabSheet2);
    MarkShown(SmartSelect);
}

void TCloneForm::CheckSelected1Click() {
    MarkSelected(MarkChange::Check);
}

void TCloneForm::UncheckSelected1Click() {
    MarkSelected(MarkChange::Uncheck);
}

void TCloneForm::InvertMarks1Click() {
    MarkSelected(MarkChange::Invert);
}

void TCloneForm::MarkShown(const std::function<void(ScanResult&)>& marks) {
    if (RemovalInProgress()) return;
    Results().MarkShown(marks);
}

// A selected row the filter hid since stays as it is.
void TCloneForm::MarkSelected(MarkChange change) {
    if (RemovalInProgress()) return;
    ShowPage(TabSheet2);
    Results().MarkSelected(change);
}

void TCloneForm::SetUpSelectionKeys() {
    FilesListView->installEventFilter(new SpaceOnSelection(*FilesListView, [this](bool checked) {
        MarkSelected(checked ? MarkChange::Check : MarkChange::Uncheck);
    }));
}

void TCloneForm::EnableRemovalCommands() {
    const bool enabled = !scanInProgress_ && !RemovalInProgress() && Files().Counts().checked > 0;
    for (QToolButton* button :
         {TrashToolButton, RemoveToolButton, HardLinkToolButton, CloneToolButton})
        button->setEnabled(enabled);
    for (QAction* action :
         {MoveToTrash1, DeleteDuplicateFiles1, ReplaceWithHardLinks1, ReplaceWithClones1})
        action->setEnabled(enabled);
    // An undo waits for the rows to be final, and for the running clean-up's journal.
    for (QAction* action : {UndoLastCleanup1, CleanupHistory1})
        action->setEnabled(!scanInProgress_ && !RemovalInProgress());
}

void TCloneForm::RemoveToolButtonClick() {
    RemoveCheckedRows(CopyAct::Remove);
}

void TCloneForm::MoveToTrash1Click() {
    RemoveCheckedRows(CopyAct::Trash);
}

void TCloneForm::RemoveCheckedRows(CopyAct act) {
    if (scanInProgress_ || RemovalInProgress()) return;
    ShowPage(TabSheet2);
    if (Files().Count() == 0) return;
    // Only reached with the commands off, by a caller of the handler itself.
    if (Files().Counts().checked == 0) {
        Dialogs().Information(this, QStringLiteral("Please select some clone files to remove."));
        return;
    }
    if (!ConfirmRemoval(act)) return;

    Removal->Protect(Files().Result().ProtectedFolders());  // the removal's walk refuses them too
    ActRequest request;
    request.act = act;
    request.allowEveryCopy = true;  // the confirmation told the user how many groups that is
    request.pruneEmptyFolders = Settings.PruneEmpty;  // Scan Options' "Remove folders left empty"
    if (request.pruneEmptyFolders) request.listedFolders = ListedAndAbove(FolderRowPaths());
    StartRemoval(request, static_cast<int>(Files().Counts().checked));
}

// The question, then how much goes. No is the default where Enter would lose something for
// good: a permanent delete, or a group left without any copy.
bool TCloneForm::ConfirmRemoval(CopyAct act) {
    const QString question = act == CopyAct::Remove
                                 ? QStringLiteral("Do you sure to remove these selected files?")
                                 : QStringLiteral("Move the selected files to the trash?");
    const ResultCounts& counts = Files().Counts();
    QString details =
        QStringLiteral("%1 %2 (%3) will be %4.")
            .arg(counts.checked)
            .arg(counts.checked == 1 ? QStringLiteral("file") : QStringLiteral("files"))
            .arg(QString::fromUtf8(FormatFileSize(counts.checkedBytes, format_)))
            .arg(act == CopyAct::Remove ? QStringLiteral("deleted permanently")
                                        : QStringLiteral("moved to the trash"));
    const std::int64_t bare = Files().Counts().everyCopyChecked;
    if (bare > 0)
        details +=
            QStringLiteral("\n\nEvery copy is checked in %1 %2: no copy of %3 will be left.")
                .arg(bare)
                .arg(bare == 1 ? QStringLiteral("group") : QStringLiteral("groups"))
                .arg(bare == 1 ? QStringLiteral("its content") : QStringLiteral("their content"));
    details += HiddenCheckedNote();
    const bool defaultNo = act == CopyAct::Remove || bare > 0;
    return Dialogs().AskYesNo(this, question, details, defaultNo);
}

}  // namespace vz
