#pragma once
// "Clean-up History...": the journaled clean-ups, newest first, each with an Undo while it has
// not been undone.
#include <QDialog>
#include <functional>
#include <string>

#include "ui_HistoryDialog.h"

namespace vz {

struct JournalRecord;

class HistoryDialog : public QDialog, private Ui::HistoryDialog {
    Q_OBJECT
public:
    // `undo` puts back the clean-up of the id it is given; the list is read again after.
    HistoryDialog(QWidget* parent, std::function<void(const std::string& id)> undo);

private:
    void Fill();
    void AddRow(const JournalRecord& record);

    std::function<void(const std::string& id)> undo_;
};

}  // namespace vz
