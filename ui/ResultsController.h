#pragma once
// Drives the results page: the list of duplicate files and the Duplicate Folders page, their
// marks, the selection, the order and the filter of the groups, the keep rules and priorities
// applied to them, their counts, and the rows a removal takes away. The window's handlers ask
// for these; the questions to the user and the status bar stay the window's.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "results/FolderGroups.h"
#include "results/KeepPriorities.h"
#include "results/ScanResult.h"

class QLineEdit;
class QTableView;
class QTimer;

namespace vz {

class FilesModel;
class FoldersModel;
enum class KeepRule;
enum class MarkChange;

class ResultsController final : public QObject {
    Q_OBJECT
public:
    // Sorting by the space to free goes by no column: the header shows no indicator for it.
    static constexpr int SpaceToFreeOrder = 4;

    ResultsController(QTableView& files, QTableView& folderGroups, QLineEdit& filter,
                      const RegionalFormat& format, QObject* parent = nullptr);
    ~ResultsController() override;

    FilesModel& Files() { return *files_; }
    const FilesModel& Files() const { return *files_; }
    FoldersModel& FolderGroups() { return *folders_; }

    // A finished scan's groups become the page's, their rows reaching the view a slice at a
    // time so that the window answers in between; `shown` follows once they are all in.
    void ShowResult(ScanResult result, std::vector<FolderGroup> folderGroups,
                    std::function<void()> shown);
    // Then the protection is applied to them, the last checked row selected; `onlyProtected`:
    // the scan's setting, only the groups with a protected copy stay.
    void SettleResult(bool onlyProtected);
    void Clear();

    // Commands over many groups reach only the groups the filter shows.
    std::vector<bool> ShownGroups() const;
    void MarkShown(const std::function<void(ScanResult&)>& marks);
    // A selected row the filter hid since stays as it is; false when no row was marked.
    bool MarkSelected(MarkChange change);
    void ApplyKeepRule(KeepRule rule, const std::vector<std::string>& folders);
    // Each group's copies in the order of `priorities`, the first staying.
    void ApplyKeepPriorities(const KeepPriorities& priorities,
                             const std::vector<std::string>& walkedFolders);

    std::vector<int> SelectedRows() const;
    // The row the user last clicked or moved to; a selected one when there is none.
    int CurrentRow() const;
    void SelectLastCheckedRow();

    // The first click orders by the column's natural direction, the next one reverses it;
    // SpaceToFreeOrder is the biggest space to free first. False for no such column.
    bool OrderBy(int column);
    // A new scan lists its groups as it finds them.
    void ForgetOrder();
    // Groups that came back (an undo) take their place in the order the list is sorted by.
    void KeepOrder();

    // Hides the groups with no path holding the filter's text.
    void ApplyFilter(int first, int last);
    // From the group of `row` on, the shown groups alternate their shades again.
    void ShadeShownGroups(int row);

    // Rows whose files went or now share a copy leave the list (the copies left alone with
    // them, see WithLoneRows); the rows that stay keep the selection and the view's top.
    void DropRows(const std::vector<int>& ascendingRows);

    // The status bar's counts of the list, with the current row's group.
    QString CountsText() const;
    // Checked files in groups the filter hides; removal takes them too.
    QString HiddenCheckedNote() const;
    std::int64_t HiddenGroupCount() const;
    // The rows in sight, in their groups, as the list shows them.
    ScanResult ShownPart() const;

private:
    void ShowSortIndicator();
    void ShowSlice();
    QString CurrentGroupText() const;

    QTableView& view_;
    QLineEdit& filter_;
    RegionalFormat format_;
    FilesModel* files_ = nullptr;
    FoldersModel* folders_ = nullptr;
    int sortColumn_ = -1;  // the column the groups are ordered by; -1: as the scan found them
    bool sortDescending_ = false;
    QTimer* sliceTimer_ = nullptr;  // while a result's rows reach the view
    std::function<void()> shown_;
};

}  // namespace vz
