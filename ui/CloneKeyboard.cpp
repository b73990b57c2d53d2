// Every command within reach of the keyboard, and of a narrow window.
#include <QAction>
#include <QShortcut>
#include <QToolButton>

#include "ui/CloneUnit.h"

namespace vz {

namespace {

// A disabled tool button (a scan runs) leaves its key without effect too.
void ClickOnKey(QToolButton* button, const QKeySequence& key, QWidget* scope,
                Qt::ShortcutContext context) {
    auto* shortcut = new QShortcut(key, scope);
    shortcut->setContext(context);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled()) button->click();
    });
}

}  // namespace

// Commands on result rows: their keys work where the rows are, not from the folder list,
// where Ctrl+A used to jump pages and check every row.
std::vector<QAction*> TCloneForm::ResultListActions() const {
    return {CheckAll1,
            UncheckAll1,
            SmartSelect1,
            CheckSelected1,
            UncheckSelected1,
            InvertMarks1,
            SortBySpaceToFree1,
            KeepOldest1,
            KeepNewest1,
            KeepShortestPath1,
            KeepByFolderOrder1,
            KeepPriorities1,
            OpenFile1,
            OpenContainingFolder1,
            CopyPath1,
            ExportList1,
            SkippedFiles1,
            MoveToTrash1,
            DeleteDuplicateFiles1,
            ReplaceWithHardLinks1,
            ReplaceWithClones1};
}

void TCloneForm::SetUpKeyboard() {
    for (QAction* action : ResultListActions()) FolderListView->removeAction(action);
    for (QAction* action : {MoveUp1, MoveDown1}) FilesListView->removeAction(action);
    // The main Enter first: the menu shows the first key.
    OpenFile1->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});

    ClickOnKey(AddFolderToolButton, Qt::Key_Insert, this, Qt::WindowShortcut);
    ClickOnKey(ScanToolButton, Qt::Key_F5, this, Qt::WindowShortcut);
    ClickOnKey(RemoveFolderToolButton, Qt::Key_Delete, FolderListView, Qt::WidgetShortcut);
    // As the Cancel button; off between scans, where Escape belongs to whatever has the focus.
    cancelKey_ = new QShortcut(Qt::Key_Escape, this);
    cancelKey_->setEnabled(false);
    connect(cancelKey_, &QShortcut::activated, CancelButton, &QPushButton::click);

    // Tab leaves a list instead of walking its cells.
    for (QTableView* list : ListViews()) list->setTabKeyNavigation(false);
    KeepEveryToolButtonVisible();
}

// A narrow window wraps its tool buttons onto further rows rather than hide any.
void TCloneForm::KeepEveryToolButtonVisible() {
    ToolBar->Arrange({AddFolderToolButton, RemoveFolderToolButton, ToolButton8, ScanToolButton,
                      OptionsToolButton, ToolButton6, TrashToolButton, RemoveToolButton,
                      HardLinkToolButton, CloneToolButton});
}

// A dialog that closes, or a busy panel that hides, may take the focus with it.
void TCloneForm::KeepFocusVisible() {
    const QWidget* focus = focusWidget();
    if (focus && focus->isVisibleTo(this)) return;
    (PageControl->currentWidget() == TabSheet1 ? FolderListView : FilesListView)->setFocus();
}

}  // namespace vz
