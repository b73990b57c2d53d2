// The window's clean-ups are journaled as the tool's are, and undone by the same code.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "removal/CleanupJournal.h"
#include "removal/JournalRecord.h"
#include "removal/UndoCleanup.h"
#include "ui/CheckedFiles.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/HistoryDialog.h"
#include "ui/RemovalProgress.h"
#include "ui/ScanStatus.h"
#include "ui/UserDialogs.h"

namespace vz {

// The journal is on disk before the removal's thread touches a file, and lives until it ends.
bool TCloneForm::OpenJournalFor(ActRequest& request) {
    // Held in a local until Open succeeds, so a failed open leaves journal_ and request.journal as
    // they were and the caller gets false.
    auto journal = std::make_unique<CleanupJournal>();
    if (journal->Open(JournalFolder(), ActWord(request.act), Settings.KeepJournalDays) != 0) {
        Dialogs().Error(this, QStringLiteral("Vevizodav"),
                        QString::fromStdString(journal->Error() + "; nothing was touched"));
        return false;
    }
    // The window owns the journal and the request only borrows it: request.journal is valid until
    // CloseJournal resets journal_.
    journal_ = std::move(journal);
    request.journal = journal_.get();
    return true;
}

// Does nothing when no journal is open. DiscardWhenEmpty has to come before the reset, which
// destroys the object.
void TCloneForm::CloseJournal() {
    if (!journal_) return;
    journal_->DiscardWhenEmpty();
    journal_.reset();
}

void TCloneForm::UndoLastCleanup1Click() {
    UndoCleanupOf(std::string());
}

void TCloneForm::CleanupHistory1Click() {
    HistoryDialog dialog(this, [this](const std::string& id) { UndoCleanupOf(id); });
    Dialogs().ShowModal(dialog);
}

// Each branch only sets news_, and the lines at the end show it whichever branch ran. On a refusal
// `left` stays empty, which clears the details of an earlier undo.
void TCloneForm::UndoCleanupOf(const std::string& id) {
    const std::string folder = JournalFolder();
    const std::vector<JournalRecord> records = ListJournals(folder);
    const JournalRecord* record = ChooseCleanup(records, id);
    QStringList left;
    if (scanInProgress_ || RemovalInProgress()) {
        // The running clean-up's own journal would be the last, and the rows are not final.
        news_ = QStringLiteral("Nothing was put back: wait for the scan or the clean-up to end");
    } else if (record == nullptr) {
        news_ = QStringLiteral("No clean-up is left to undo");
    } else if (!record->error.empty() || record->what == "undo") {
        news_ = QStringLiteral("Nothing was put back: %1")
                    .arg(QString::fromStdString(record->error.empty() ? "an undo, not a clean-up"
                                                                      : record->error));
    } else {
        // The undo is journaled in the same folder under the word "undo", the kind of record the
        // branch above refuses. UndoCleanup starts only once that journal is open.
        CleanupJournal journal;
        if (journal.Open(folder, "undo", Settings.KeepJournalDays) != 0) {
            news_ = QString::fromStdString("Nothing was put back: " + journal.Error());
        } else {
            const UndoReport report = UndoCleanup(*record, journal);
            // Takes record->id rather than `id`, because ChooseCleanup may have picked a record
            // the caller did not name.
            PutBackRowsOf(record->id, report.restoredPaths);
            for (const auto& [path, why] : report.left)
                left << QString::fromStdString(path + ": " + why);
            // Lines the clean-up itself refused count as left too: two files left by the undo and
            // one refused line give "3 left as they are".
            for (const std::string& refused : record->refusedLines)
                left << QString::fromStdString(record->path + ": " + refused + "; refused");
            news_ = QStringLiteral("Undo: %1 back, %2 left as they are")
                        .arg(Counted(report.restored, "file", "files"))
                        .arg(left.size());
            if (!left.isEmpty()) news_ += QStringLiteral(" (see the tool tip)");
        }
    }
    // Ties the details to this very text, so they stop applying once news_ says something else.
    newsDetailsFor_ = news_;
    newsDetails_ = left.join(QLatin1Char('\n'));
    ShowCounts();
}

void TCloneForm::PutBackRowsOf(const std::string& cleanup,
                               const std::vector<std::string>& restored) {
    // Only clean-ups that took rows out of the present result have an entry; for others the files
    // are back on disk but the list stays unchanged.
    const auto rows = rowsOfCleanups_.find(cleanup);
    if (rows == rowsOfCleanups_.end()) return;
    Files().PutRowsBack(rows->second, {restored.begin(), restored.end()});
    KeepGroupOrder();  // a group that came back whole came last
    // Erased only after PutRowsBack has read the entry. Undoing the same clean-up again then finds
    // nothing and cannot add its rows twice.
    rowsOfCleanups_.erase(rows);
    EnableRemovalCommands();
}

}  // namespace vz
