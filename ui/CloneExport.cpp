// Saving the result list as CSV, for a spreadsheet or a script.
#include <QFile>
#include <string>

#include "grouping/RowWriter.h"
#include "platform/SafeReplace.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/UserDialogs.h"
#include "ui/VevizodavApplication.h"

namespace vz {

void TCloneForm::ExportList1Click() {
    ShowPage(TabSheet2);
    QString path = LastExport;
    if (!Dialogs().SaveFileName(this, QStringLiteral("Export List"), path)) return;
    LastExport = path;

    std::string text;
    RowWriter writer(RowFormat::Csv, text);
    writer.Write(Files().Result());
    writer.Finish();
    // A reader of the old file, or a crash halfway, never sees half a list.
    std::string reason;
    if (!ReplaceFileContents(QFile::encodeName(path).toStdString(), text, &reason)) {
        Dialogs().Error(this, ApplicationTitle,
                        QStringLiteral("The list could not be saved to %1: %2.")
                            .arg(path, QString::fromLocal8Bit(reason.c_str())));
    }
}

}  // namespace vz
