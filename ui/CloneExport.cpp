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
#include "ui/ScanStatus.h"
#include "ui/UserDialogs.h"
#include "ui/VevizodavApplication.h"

namespace vz {

void TCloneForm::ExportList1Click() {
    ShowPage(TabSheet2);
    QString path = LastExport;
    if (!Dialogs().SaveFileName(this, QStringLiteral("Export List"), path)) return;
    LastExport = path;

    const std::int64_t hidden = HiddenGroupCount();
    std::string text;
    RowWriter writer(RowFormat::Csv, text);
    writer.Write(hidden > 0 ? ShownPart() : Files().Result());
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

std::int64_t TCloneForm::HiddenGroupCount() const {
    const std::vector<bool> shown = ShownGroups();
    return static_cast<std::int64_t>(std::count(shown.begin(), shown.end(), false));
}

// The rows in sight, in their groups, as the list shows them.
ScanResult TCloneForm::ShownPart() const {
    ScanResult part = filesModel_->Result();
    const std::vector<bool> shown = ShownGroups();
    std::vector<std::size_t> hiddenFiles;
    for (std::size_t g = 0; g < part.groups.size(); ++g)
        if (!shown[g])
            for (std::uint32_t i = part.groups[g].begin; i < part.groups[g].end; ++i)
                hiddenFiles.push_back(i);
    part.RemoveFiles(hiddenFiles);
    return part;
}

}  // namespace vz
