#pragma once
// The main window. It owns the scan settings, the folder rows, the candidate lists and the
// result rows, and every command of the program is one of its handlers.
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QUrl>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "removal/FileRemoval.h"
#include "removal/LinkOps.h"
#include "results/ReturningRows.h"
#include "results/ScanResult.h"
#include "search/ScanPipeline.h"
#include "settings/RememberedWindow.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsLocation.h"
#include "ui_CloneUnit.h"
#include "walk/CandidateLists.h"
#include "walk/ScanSettings.h"

class QLabel;
class QShortcut;
class QTimer;
class QStyleOptionViewItem;
class TOptionDlg;

namespace vz {

class FilesModel;
class FoldersModel;
class ScanController;
class CatalogueJob;
class CleanupJournal;
class RemovalController;
class ResultsController;
struct CheckedGroup;
class RemovalProgress;
class RepaintSuspended;
struct ActTally;
struct ScanProgress;
struct ScanRun;
struct RemovalRun;
enum class KeepRule;
enum class MarkChange;

struct ActTally;
class RemovalProgress;

class TCloneForm : public QMainWindow, private Ui::TCloneForm {
    Q_OBJECT
public:
    // iniFileName: the settings file read while the window is created.
    explicit TCloneForm(std::string iniFileName = ::vz::IniFileName(), QWidget* parent = nullptr);
    // A scan still running is stopped and its thread waited for.
    ~TCloneForm() override;

    ScanSettings Settings;
    QString LastFolder;  // the folder the browser returned last
    QString LastExport;  // the file the list was last saved to
    std::string IniFileName;
    CandidateLists Lists;
    TOptionDlg* OptionDlg = nullptr;         // created hidden at start, kept until exit
    RemovalOps* Removal = &SystemRemoval();  // the calls that remove checked files
    LinkOps* Linking = &SystemLinking();     // the calls that replace them by links or clones
    // A removal that lasts longer shows its progress, with Cancel.
    std::chrono::milliseconds RemovalProgressDelay{500};

    FilesModel& Files();
    // The Duplicate Folders page's groups, as the last scan found them.
    FoldersModel& FolderGroupsModel();
    // The results page's marks, order, filter and rows, which the handlers drive.
    ResultsController& Results() { return *results_; }
    const ResultsController& Results() const { return *results_; }
    bool ScanRunning() const;
    // From a scan's start until the window shows its end; Cancel does not end it sooner.
    bool ScanInProgress() const { return scanInProgress_; }
    // From the start of a removal or replacement until its rows are dropped.
    bool RemovalInProgress() const;
    // A close asked for while a scan runs waits for the scan's end; dialogs opened in
    // between should close at once.
    bool CloseRequested() const { return closeRequested_; }
    // Lets tests act in the middle of a walk, as a user would: cancel it or make it fail.
    void SetFileShownHook(std::function<void(const std::string& name)> hook);
    // The same while files are compared, at each report of how far the reading got.
    void SetComparingShownHook(std::function<void(const CompareProgress& progress)> hook);

    // Window events.
    void FormCreate();
    void FormResize();
    void StatusBarDrawPanel(int panel, const QRect& rect);
    void FilesListViewCustomDrawItem(QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The folder's files on the Duplicate Files page: the filter set to its path.
    void FoldersListViewDblClick();
    // The checked folders of the Duplicate Folders page go, each file verified against its
    // copy in the folder that stays, then the folders left empty.
    void DeleteCheckedFolders1Click();
    void TrashCheckedFolders1Click();
    void LinkCheckedFolders1Click();
    void CloneCheckedFolders1Click();
    // The status bar's link: the About box, with the version and the licence.
    void WebPanelClick();

    // Folder list.
    void AddFolderToolButtonClick();
    void RemoveFolderToolButtonClick();
    bool FolderListed(const QString& path);
    // The folder list's order is the order of "Keep by Folder Order" and of each group.
    void MoveUp1Click();
    void MoveDown1Click();
    void MoveFolderRow(int from, int to);
    // Folders dropped from a file manager; anything else dropped is passed over.
    void AddDroppedFolders(const QList<QUrl>& urls);
    // Protects the selected folder row, or takes its protection off; remembered in the
    // settings file for the next time the folder is listed.
    void ProtectFolder1Click();
    bool FolderRowProtected(int row) const;
    // The real paths of the protected rows, as the scan names folders.
    std::vector<std::string> ProtectedFolderPaths() const;
    // Catalogues: one written of the selected folder row, or a catalogue row added.
    void CatalogueFolder1Click();
    void AddCatalogue1Click();
    bool IsCatalogueRow(int row) const;
    std::vector<std::string> CatalogueRowFiles() const;

    // Scan.
    void ScanToolButtonClick();
    void CancelButtonClick();
    // Starts the scan's thread: it walks the folders into the records of Lists (taken from
    // the window, with any records already there), then groups them into the result rows,
    // which the window shows once it ends. ScanEnded follows.
    void FindDuplicates(const std::vector<std::string>& folders);

    // Options, selection and deletion.
    void OptionsToolButtonClick();
    void OptionsRefused(const QString& problem);  // the dialog stays open; the user is told
    void CheckAll1Click();
    void UncheckAll1Click();
    void SmartSelect1Click();
    // The selected rows the filter shows; Space on several rows checks or unchecks them all.
    void CheckSelected1Click();
    void UncheckSelected1Click();
    void InvertMarks1Click();
    void RemoveToolButtonClick();
    void MoveToTrash1Click();
    // Every path stays: the checked files are replaced, their space freed.
    void ReplaceWithHardLinks1Click();
    void ReplaceWithClones1Click();

    // Keep rules: one copy of every group stays unchecked.
    void KeepOldest1Click();
    void KeepNewest1Click();
    void KeepShortestPath1Click();
    void KeepByFolderOrder1Click();
    // Every group's copies put in the order of the keep priorities in the settings, the
    // first staying, as the next scan will give them.
    void ApplyKeepPriorities();
    // The Keep Priorities dialog, over `owner`: OK saves its list in the settings file and
    // applies it to the result at once; Cancel leaves all as it was.
    void KeepPriorities1Click();
    void EditKeepPriorities(QWidget* owner);

    // Views of the result list: groups ordered by a clicked column, filtered by a path text,
    // every file under one folder checked or unchecked.
    void FilesHeaderClick(int column);
    // The biggest space to free first, then the other way round; no column holds it.
    void SortBySpaceToFree1Click();
    void FilterEditChange();
    void CheckInFolder1Click();
    void UncheckInFolder1Click();
    // Checked files in groups the filter hides; removal takes them too.
    QString HiddenCheckedNote() const;

    // Row actions on the result list.
    void OpenFile1Click();
    void OpenContainingFolder1Click();
    void CopyPath1Click();
    // Every row as CSV, to a file the user names.
    void ExportList1Click();
    void SkippedFiles1Click();
    void UndoLastCleanup1Click();
    void CleanupHistory1Click();
    // What the last scan could not open or read, with the reason.
    const std::vector<std::string>& Skipped() const { return skipped_; }

    // The status bar's counts of the result list; empty before the first scan and during one.
    QString CountsText() const;

signals:
    // A scan ended and the window is idle again, its rows shown.
    void ScanEnded();
    // A removal or replacement ended and its news is shown, its rows dropped.
    void RemovalEnded();
    // A catalogue's writing ended, its outcome in the status bar.
    void CatalogueWritten();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static constexpr int PanelRightGap = 15;  // room for the size grip, left of each panel

    static void PlaceOnPanel(QWidget* widget, const QRect& rect);

    std::array<QToolButton*, 8> ToolButtons() const;
    std::array<QTableView*, 2> ListViews() const;
    void SetUpToolBar();
    void SetUpLists();
    void SetUpFolderGroups();
    // In the shade of every other group, on light and dark themes alike.
    void ShadeRow(QStyleOptionViewItem& option, bool shaded) const;
    void SetUpStatusBar();
    void SetUpBusyPanel();
    void ConnectHandlers();
    template <class Sender, class Signal>
    void On(Sender* sender, Signal signal, void (TCloneForm::*handler)());
    void RunHandler(void (TCloneForm::*handler)());
    void ShowPopupMenu(QAbstractItemView* view, const QPoint& position);
    void ShowFolderPopupMenu(const QPoint& position);

    void ShowPage(QWidget* page);
    void AppendFolderRow(const QString& path);
    void ShowFolderRowProtected(int row, bool isProtected);
    void RememberProtection(const std::string& path, bool isProtected);
    void SaveSettingsOrSay();
    // The folder list and the window's place, as the settings file keeps them for the next run.
    void RestoreWindow();
    RememberedWindow WindowNow() const;
    void RememberWindow();
    void NotePlace();
    void SetUpNameColumnFit();
    void FitFileNameColumn(int first, int last);
    int ResultListWidth() const;
    // The shown result follows the protected rows: their files unchecked, their groups gone.
    void ApplyProtection();
    void ShowCheckRefused(int row);
    std::string FolderRowPath(int row) const;
    std::vector<std::string> FolderRowPaths() const;

    void SetToolButtonsEnabled(bool enabled);
    void BusyDisplay();
    void IdleDisplay();
    void SetUpScan();
    void SetUpRemoval();
    // Both on and off together: the commands a running removal would clash with.
    void RemovalBusyDisplay(bool busy);
    void StartRemoval(ActRequest request, int checked);
    bool TrustCatalogues(CopyAct act);
    void RemoveCheckedFolders(CopyAct act);
    bool ConfirmFolderRemoval(CopyAct act);
    // The reasons the folders that stayed were kept, on the Duplicate Folders page.
    void TakeFolderOutcomes(const RemovalRun& run);
    void NoteFolderRemoval(const RemovalRun& run);
    void EndRemoval();
    void NoteLinking(CopyAct kind, const ActTally& tally, int left);
    void SetUpCatalogues();
    void AppendCatalogueRow(const QString& file, const QString& labels);
    std::string CatalogueRowFile(int row) const;
    // The scan's thread finished: its rows, what it skipped and how it ended become the window's.
    void EndScan();
    // Once its rows are in the list: the protection applied to them, the window idle again.
    void SettleScan(const ScanRun& run);
    // The busy panel and the status bar, as far as the scan got.
    void ShowScanProgressOf(const ScanProgress& progress);
    void ShowListing(const ScanProgress& progress);
    void ShowComparing(const ScanProgress& progress);
    void ClearResults();
    void FocusCancelButton();
    void RemoveCheckedRows(CopyAct act);
    bool ConfirmRemoval(CopyAct act);
    void LinkCheckedRows(CopyAct kind);
    // False when the user said no; `anyOwner` true when files of other owners go too.
    bool ConfirmLinking(CopyAct kind, bool& anyOwner);

    void ApplyKeepRule(KeepRule rule);
    // Commands over many groups reach only the groups the filter shows.
    void MarkShown(const std::function<void(ScanResult&)>& marks);
    void MarkSelected(MarkChange change);
    void SetUpSelectionKeys();
    // Nothing checked, nothing to remove or replace: those commands are off.
    void EnableRemovalCommands();

    void SetUpCounts();
    void ScheduleCountsRefresh();
    void ShowCounts();
    // While a scan runs, the status bar says how far it got.
    void ShowScanStatus(const QString& text);
    void ShowScanProgress(std::optional<int> percent);
    void SetStatusPanelShown(QWidget* widget, bool shown);
    void PlaceOnFirstPanel(const QRect& rect);
    void NoteScanEnded();
    // The filters the shown result was found with, under the list; hidden when none.
    void ShowFilters(const std::string& text);
    // `left`: checked files a Cancel left alone.
    void NoteRemoval(CopyAct act, int removed, std::int64_t bytes, int stayed, int left);
    // Opens a file or folder in the desktop's program for it, or says why it could not.
    void OpenOnDesktop(const QString& path);

    void SetUpResultViews();
    bool ChooseResultFolder(const QString& title, std::string& folder);
    void OrderByClickedColumn();

    void SetUpRowActions();
    void PrepareRowActions(QAbstractItemView* view);

    std::vector<QAction*> ResultListActions() const;
    // The clean-up journaled before a file is touched; nothing is acted on without a journal.
    bool OpenJournalFor(ActRequest& request);
    void CloseJournal();
    // The clean-up `id` names, or the last one not undone yet, put back; told in the status bar.
    void UndoCleanupOf(const std::string& id);
    // The rows a clean-up of this result took out whose files `restored` names come back.
    void PutBackRowsOf(const std::string& cleanup, const std::vector<std::string>& restored);
    // The groups in the order of the column the list was last ordered by, if any.
    void KeepGroupOrder();
    void SetUpKeyboard();
    void KeepEveryToolButtonVisible();
    void KeepFocusVisible();

    ResultsController* results_ = nullptr;
    RegionalFormat format_;
    // From a scan's start until its handler returns; Cancel hides the busy panel sooner.
    bool scanInProgress_ = false;
    bool closeRequested_ = false;
    QShortcut* cancelKey_ = nullptr;  // Escape, while a scan runs

    QLabel* NoDuplicatesPanel = nullptr;  // over the empty result list
    bool countsRefreshPending_ = false;
    bool scanned_ = false;              // a scan has ended since the window opened
    std::vector<std::string> skipped_;  // "path: reason", in the order the walk met them
    std::int64_t foldersMissing_ = 0;   // of skipped_, listed folders not found
    ScanOutcome scanOutcome_ = ScanOutcome::Complete;  // how the last scan ended
    QString scanStatus_;             // how far the running scan got, for the status bar
    bool scanFoundNothing_ = false;  // the last scan listed no row
    QString news_;  // what the last removal, export or opening did, until the marks change
    QString newsDetailsFor_, newsDetails_;  // the tool tip of news_ while it is newsDetailsFor_
    int clickedColumn_ = -1;
    QRect normalPlace_;  // the frame's place and the size, out of the maximized state
    bool windowSaveFailureTold_ = false;
    bool nameColumnChosen_ = false;  // the user set the File Name column's width
    bool fittingNameColumn_ = false;
    CatalogueJob* catalogueJob_ = nullptr;
    QTimer* catalogueTimer_ = nullptr;
    std::unique_ptr<RepaintSuspended> repaintSuspended_;  // while a removal runs
    std::unique_ptr<RemovalProgress> removalProgress_;    // while a removal runs
    std::unique_ptr<CleanupJournal> journal_;             // while a removal runs
    // By journal: the groups each clean-up of this result took rows out of, for its undo.
    std::map<std::string, std::vector<LeavingGroup>> rowsOfCleanups_;
    std::unique_ptr<RemovalController> removal_;  // stopped before the rest goes
    std::unique_ptr<ScanController> scan_;        // last: stopped before the rest goes
};

}  // namespace vz
