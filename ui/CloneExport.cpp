// Saving the result list as CSV, for a spreadsheet or a script: the groups the filter shows,
// as the other commands take them.
#include <QFile>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SafeReplace.h"
#include "results/RowWriter.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/ResultsController.h"
#include "ui/ScanStatus.h"
#include "ui/UserDialogs.h"
#include "ui/VevizodavApplication.h"

namespace vz {

void TCloneForm::ExportList1Click() {
    ShowPage(TabSheet2);
    QString path = LastExport;
    if (!Dialogs().SaveFileName(this, QStringLiteral("Export List"), path)) return;
    LastExport = path;

    const std::int64_t hidden = Results().HiddenGroupCount();
    std::string text;
    RowWriter writer(RowFormat::Csv, text);
    writer.Write(hidden > 0 ? Results().ShownPart() : Files().Result());
    writer.Finish();
    // A reader of the old file, or a crash halfway, never sees half a list.
    std::string reason;
    if (!ReplaceFileContents(QFile::encodeName(path).toStdString(), text, &reason)) {
        Dialogs().Error(this, ApplicationTitle,
                        QStringLiteral("The list could not be saved to %1: %2.")
                            .arg(path, QString::fromLocal8Bit(reason.c_str())));
        return;
    }
    const std::int64_t shown = static_cast<std::int64_t>(Files().Result().groups.size()) - hidden;
    news_ = QStringLiteral("Exported %1 to %2").arg(Counted(shown, "group", "groups"), path);
    if (hidden > 0)
        news_ += QStringLiteral(": the ones the filter shows, %1 left out")
                     .arg(Counted(hidden, "hidden group", "hidden groups"));
}

}  // namespace vz
