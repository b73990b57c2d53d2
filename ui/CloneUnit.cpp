/*
 * Builds the main window, connects its controls to their handlers and decides when it may close.
 * The constructor creates the widgets first, then FormCreate loads the settings and sets up the
 * lists, and only then are signals connected, since that step already needs the result model.
 * Commands connected through On run inside RunHandler, which catches their exceptions and
 * refreshes the counts afterwards. closeEvent and RunHandler share closeRequested_: the first puts
 * a close off while a scan or removal runs, the second carries it out once neither does.
 */
#include "ui/CloneUnit.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <algorithm>

#include "removal/CleanupJournal.h"
#include "ui/CatalogueJob.h"
#include "ui/FilesModel.h"
#include "ui/FoldersModel.h"
#include "ui/ListRowDelegate.h"
#include "ui/MenuCommands.h"
#include "ui/RemovalController.h"
#include "ui/RemovalProgress.h"
#include "ui/ResultsController.h"
#include "ui/ScanController.h"
#include "ui/VevizodavApplication.h"

// Resources of a static library are registered by hand, and only outside any namespace.
static void RegisterIcons() {
    Q_INIT_RESOURCE(icons);
}

namespace vz {

namespace {
// Sizes below are the least a control gets; each grows where the desktop's font needs more
// room for its caption.
constexpr int kToolButtonWidth = 115;
// Two panels, left to right; SetUpStatusBar widens the second when the link's text needs more.
constexpr int kStatusPanelWidths[] = {250, 160};
// One width per column in FilesModel's column order. SetUpLists indexes this array and
// WidestColumnTexts up to ColumnCount, so a new column needs an entry in both.
constexpr int kFilesColumnWidths[] = {180, 80, 120, 250};
constexpr int kRowHeight = 18;
constexpr int kTextPadding = 12;

// The widest texts the size and date columns show.
QStringList WidestColumnTexts(const RegionalFormat& format) {
    // Month, day, hour, minute and second all have two digits, so a format without leading zeros
    // still yields its full length.
    const DateTimeValue lateEvening = DateTimeFromCivil({2028, 12, 28, 23, 58, 58});
    // The empty texts stand for the name and folder columns: they measure 0, so only the padding
    // of 12 is asked for and the fixed widths of 180 and 250 win.
    return {QString(), QStringLiteral("1000.00 MB"),
            QString::fromUtf8(FormatDateTime(lateEvening, format)), QString()};
}
}  // namespace

// The order matters: setupUi creates the widgets the later steps use, and FormCreate sets
// results_, which ConnectHandlers reaches through Files(). Connecting first would go through a
// null pointer.
TCloneForm::TCloneForm(std::string iniFileName, QWidget* parent)
    : QMainWindow(parent), IniFileName(std::move(iniFileName)) {
    RegisterIcons();
    setupUi(this);
    FormCreate();
    ConnectHandlers();
    SetUpScan();
    SetUpRemoval();
    SetUpCatalogues();
}

// Defined here because the header only forward-declares the types its unique_ptr members hold, and
// deleting them needs the full types. Members go in reverse order of declaration: scan_ first,
// then removal_, then journal_.
TCloneForm::~TCloneForm() = default;

// Valid only after SetUpLists has set results_; before that the pointer is null.
FilesModel& TCloneForm::Files() {
    return results_->Files();
}

FoldersModel& TCloneForm::FolderGroupsModel() {
    return results_->FolderGroups();
}

// format_ comes before LoadSettings and SetUpLists, as both take it. RestoreWindow comes last,
// when the lists and panels it may affect are set up.
void TCloneForm::FormCreate() {
    PageControl->setCurrentWidget(TabSheet1);
    format_ = UserRegionalFormat();
    LoadSettings(IniFileName, Settings, format_);
    SetUpToolBar();
    SetUpStatusBar();
    SetUpLists();
    SetUpFolderGroups();
    SetUpBusyPanel();
    SetUpCounts();
    SetUpRowActions();
    SetUpResultViews();
    SetUpKeyboard();
    SetUpSelectionKeys();
    SetUpNameColumnFit();
    RestoreWindow();
}

void TCloneForm::SetUpLists() {
    results_ = new ResultsController(*FilesListView, *FoldersListView, *FilterEdit, format_, this);
    const QStringList widest = WidestColumnTexts(format_);
    for (int column = 0; column < FilesModel::ColumnCount; ++column) {
        // A date text 130 pixels wide needs 142 with padding, so its column grows from 120 to 142;
        // a size text of 60 needs 72 and the column keeps its 80.
        const int needed = fontMetrics().horizontalAdvance(widest[column]) + kTextPadding;
        FilesListView->setColumnWidth(column, std::max(kFilesColumnWidths[column], needed));
    }
    // The end of a long path tells more than its start.
    FilesListView->setTextElideMode(Qt::ElideMiddle);
    FolderListView->setTextElideMode(Qt::ElideMiddle);
    // A wide window gives its room to the folders rather than to empty space.
    FilesListView->horizontalHeader()->setSectionResizeMode(FilesModel::FolderNameColumn,
                                                            QHeaderView::Stretch);
    FolderListView->horizontalHeader()->setStretchLastSection(true);

    // Rows of the result list pass through FilesListViewCustomDrawItem before they are drawn; the
    // folder list's delegate below gets no such hook.
    FilesListView->setItemDelegate(new ListRowDelegate(
        FilesListView, [this](QStyleOptionViewItem& option, const QModelIndex& index) {
            FilesListViewCustomDrawItem(option, index);
        }));
    FolderListView->setItemDelegate(new ListRowDelegate(FolderListView));

    // A font 15 pixels high gives 17, so rows stay at 18; one 20 high gives 22.
    const int rowHeight = std::max(kRowHeight, fontMetrics().height() + 2);
    for (QTableView* list : ListViews()) {
        list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Without a minimum of its own the header falls back on the style's, which could be taller
        // than this row height.
        list->verticalHeader()->setMinimumSectionSize(rowHeight);
        list->verticalHeader()->setDefaultSectionSize(rowHeight);
        // The pop-up menu's shortcuts work while either list has the focus.
        list->addActions(MenuCommands(PopupMenu));
    }
    FolderListView->addActions(FolderPopupMenu->actions());
    OptionsToolButton->setMenu(PopupMenu);
}

// The array's size is part of the type here and in the header, so adding a button means changing
// the count in both.
std::array<QToolButton*, 8> TCloneForm::ToolButtons() const {
    return {AddFolderToolButton, RemoveFolderToolButton, ScanToolButton,     OptionsToolButton,
            TrashToolButton,     RemoveToolButton,       HardLinkToolButton, CloneToolButton};
}

std::array<QTableView*, 2> TCloneForm::ListViews() const {
    return {FolderListView, FilesListView};
}

void TCloneForm::SetUpToolBar() {
    for (QToolButton* button : ToolButtons()) {
        // Without focus, a click on a button leaves the keyboard focus where it was, for instance
        // in a list.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedWidth(std::max(kToolButtonWidth, button->sizeHint().width()));
    }
}

void TCloneForm::SetUpStatusBar() {
    WebPanel->setText(QStringLiteral("About %1").arg(ApplicationTitle));
    WebPanel->setToolTip(QStringLiteral("Version and licence"));
    // The text must be set before it is measured. With a text of 100 pixels the link needs 100 +
    // 12 + 15 = 127, so the panel keeps 160; a text of 150 widens it to 177.
    const int linkWidth =
        WebPanel->fontMetrics().horizontalAdvance(WebPanel->text()) + kTextPadding + PanelRightGap;
    StatusBar->SetPanelWidths({kStatusPanelWidths[0], std::max(kStatusPanelWidths[1], linkWidth)});
}

void TCloneForm::SetUpBusyPanel() {
    // Floats above the pages and the status bar alike, centred on the whole window.
    LogPanel->setParent(this);
    // Hidden explicitly, since a child widget that is not would appear together with the window.
    LogPanel->hide();
    PathPanel->SetElideMode(Qt::ElideMiddle);
    FileNamePanel->SetElideMode(Qt::ElideMiddle);
}

// Routes a signal to RunHandler. The lambda takes no arguments, so the checked flag of clicked and
// triggered is dropped, and with `this` as context the connection ends with the window.
template <class Sender, class Signal>
void TCloneForm::On(Sender* sender, Signal signal, void (TCloneForm::*handler)()) {
    connect(sender, signal, this, [this, handler] { RunHandler(handler); });
}

// A button and a menu action for the same command share one handler, as RemoveToolButton and
// DeleteDuplicateFiles1 do. Signals whose arguments matter, such as drops and context menus, are
// connected directly and so get neither RunHandler's catch nor its refresh.
void TCloneForm::ConnectHandlers() {
    On(AddFolderToolButton, &QToolButton::clicked, &TCloneForm::AddFolderToolButtonClick);
    On(RemoveFolderToolButton, &QToolButton::clicked, &TCloneForm::RemoveFolderToolButtonClick);
    On(ScanToolButton, &QToolButton::clicked, &TCloneForm::ScanToolButtonClick);
    On(OptionsToolButton, &QToolButton::clicked, &TCloneForm::OptionsToolButtonClick);
    On(RemoveToolButton, &QToolButton::clicked, &TCloneForm::RemoveToolButtonClick);
    On(TrashToolButton, &QToolButton::clicked, &TCloneForm::MoveToTrash1Click);
    On(HardLinkToolButton, &QToolButton::clicked, &TCloneForm::ReplaceWithHardLinks1Click);
    On(CloneToolButton, &QToolButton::clicked, &TCloneForm::ReplaceWithClones1Click);
    On(CancelButton, &QPushButton::clicked, &TCloneForm::CancelButtonClick);
    On(ScanOptions1, &QAction::triggered, &TCloneForm::OptionsToolButtonClick);
    On(CheckAll1, &QAction::triggered, &TCloneForm::CheckAll1Click);
    On(UncheckAll1, &QAction::triggered, &TCloneForm::UncheckAll1Click);
    On(SmartSelect1, &QAction::triggered, &TCloneForm::SmartSelect1Click);
    On(CheckSelected1, &QAction::triggered, &TCloneForm::CheckSelected1Click);
    On(UncheckSelected1, &QAction::triggered, &TCloneForm::UncheckSelected1Click);
    On(InvertMarks1, &QAction::triggered, &TCloneForm::InvertMarks1Click);
    On(SortBySpaceToFree1, &QAction::triggered, &TCloneForm::SortBySpaceToFree1Click);
    On(KeepOldest1, &QAction::triggered, &TCloneForm::KeepOldest1Click);
    On(KeepNewest1, &QAction::triggered, &TCloneForm::KeepNewest1Click);
    On(KeepShortestPath1, &QAction::triggered, &TCloneForm::KeepShortestPath1Click);
    On(KeepByFolderOrder1, &QAction::triggered, &TCloneForm::KeepByFolderOrder1Click);
    On(KeepPriorities1, &QAction::triggered, &TCloneForm::KeepPriorities1Click);
    On(CheckInFolder1, &QAction::triggered, &TCloneForm::CheckInFolder1Click);
    On(UncheckInFolder1, &QAction::triggered, &TCloneForm::UncheckInFolder1Click);
    On(OpenFile1, &QAction::triggered, &TCloneForm::OpenFile1Click);
    On(OpenContainingFolder1, &QAction::triggered, &TCloneForm::OpenContainingFolder1Click);
    On(CopyPath1, &QAction::triggered, &TCloneForm::CopyPath1Click);
    On(ExportList1, &QAction::triggered, &TCloneForm::ExportList1Click);
    On(SkippedFiles1, &QAction::triggered, &TCloneForm::SkippedFiles1Click);
    On(MoveToTrash1, &QAction::triggered, &TCloneForm::MoveToTrash1Click);
    On(DeleteDuplicateFiles1, &QAction::triggered, &TCloneForm::RemoveToolButtonClick);
    On(ReplaceWithHardLinks1, &QAction::triggered, &TCloneForm::ReplaceWithHardLinks1Click);
    On(ReplaceWithClones1, &QAction::triggered, &TCloneForm::ReplaceWithClones1Click);
    On(UndoLastCleanup1, &QAction::triggered, &TCloneForm::UndoLastCleanup1Click);
    On(CleanupHistory1, &QAction::triggered, &TCloneForm::CleanupHistory1Click);
    addActions({UndoLastCleanup1, CleanupHistory1});  // on either page, with or without rows
    On(WebPanel, &LinkPanel::Clicked, &TCloneForm::WebPanelClick);
    On(MoveUp1, &QAction::triggered, &TCloneForm::MoveUp1Click);
    On(MoveDown1, &QAction::triggered, &TCloneForm::MoveDown1Click);
    // `before` counts rows while the dragged one is still in place. Moving down, its removal
    // shifts the target up by one: row 1 dropped before row 4 ends at 3, while row 4 dropped
    // before row 1 ends at 1. Drops during a scan are ignored.
    connect(FolderListView, &FolderTable::RowDropped, this, [this](int row, int before) {
        if (!scanInProgress_) MoveFolderRow(row, before > row ? before - 1 : before);
    });
    connect(FolderListView, &FolderTable::UrlsDropped, this, &TCloneForm::AddDroppedFolders);
    connect(StatusBar, &PanelStatusBar::DrawPanel, this, &TCloneForm::StatusBarDrawPanel);
    On(ProtectFolder1, &QAction::triggered, &TCloneForm::ProtectFolder1Click);
    On(CatalogueFolder1, &QAction::triggered, &TCloneForm::CatalogueFolder1Click);
    On(AddCatalogue1, &QAction::triggered, &TCloneForm::AddCatalogue1Click);
    connect(FilesListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowPopupMenu(FilesListView, at); });
    connect(FolderListView, &QWidget::customContextMenuRequested, this,
            &TCloneForm::ShowFolderPopupMenu);
    connect(&Files(), &FilesModel::CheckRefused, this, &TCloneForm::ShowCheckRefused);
}

// Every command runs here: a failure it does not handle itself is shown and the window goes
// on; a close put off by a running scan happens once the scan's handler is done.
void TCloneForm::RunHandler(void (TCloneForm::*handler)()) {
    Files().Flush();
    try {
        (this->*handler)();
    } catch (...) {
        // Takes no argument, so it has to be called inside the catch block, while the exception is
        // still the current one.
        ShowCurrentException();
    }
    ShowCounts();
    KeepFocusVisible();
    // A handler may return with a scan or removal still running, so both are checked again.
    // closeEvent makes the same test and lets this close through.
    if (closeRequested_ && !scanInProgress_ && !RemovalInProgress()) close();
}

void TCloneForm::ShowPopupMenu(QAbstractItemView* view, const QPoint& position) {
    // Done before the menu opens, so that its actions fit the view it was asked for on. The
    // position is relative to the viewport, hence the mapping through it.
    PrepareRowActions(view);
    PopupMenu->popup(view->viewport()->mapToGlobal(position));
}

// The folder list has its own menu: the result list's commands would reach rows out of sight.
void TCloneForm::ShowFolderPopupMenu(const QPoint& position) {
    // Without a current row this is -1, and the row >= 0 tests below keep such an index from the
    // row queries.
    const int row = FolderListView->currentRow();
    ProtectFolder1->setEnabled(row >= 0 && !scanInProgress_ && !IsCatalogueRow(row));
    // setChecked emits toggled but not triggered, so showing the state here does not run
    // ProtectFolder1Click.
    ProtectFolder1->setChecked(row >= 0 && FolderRowProtected(row));
    // A running catalogue job blocks this command, while a running scan does not.
    CatalogueFolder1->setEnabled(row >= 0 && !IsCatalogueRow(row) && !catalogueJob_->Running());
    AddCatalogue1->setEnabled(!scanInProgress_);
    for (QAction* action : {MoveUp1, MoveDown1}) action->setEnabled(true);
    FolderPopupMenu->popup(FolderListView->viewport()->mapToGlobal(position));
}

// While a scan or removal runs the close is only noted and the event ignored; RunHandler closes
// later. The window's place is therefore remembered only when the close goes ahead.
void TCloneForm::closeEvent(QCloseEvent* event) {
    if (scanInProgress_ || RemovalInProgress()) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    RememberWindow();
    QMainWindow::closeEvent(event);
}

// Needs scan_ to exist, so call it only on a fully constructed window; a new hook replaces the one
// before.
void TCloneForm::SetFileShownHook(std::function<void(const std::string&)> hook) {
    scan_->fileShownHook = std::move(hook);
}

void TCloneForm::SetComparingShownHook(std::function<void(const CompareProgress&)> hook) {
    scan_->comparingShownHook = std::move(hook);
}

// `page` must be one of PageControl's own pages.
void TCloneForm::ShowPage(QWidget* page) {
    if (PageControl->currentWidget() != page) PageControl->setCurrentWidget(page);
}

}  // namespace vz
