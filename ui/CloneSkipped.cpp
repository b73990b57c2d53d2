// The folders and files the last scan could not open or read: counted in the status bar and
// listed, with the reason, by "Skipped Files...".
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/CloneUnit.h"
#include "ui/UserDialogs.h"

namespace vz {

void TCloneForm::SkippedFiles1Click() {
    if (skipped_.empty()) {
        Dialogs().Information(this, QStringLiteral("The last scan read every file it met."));
        return;
    }
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SkippedDialog"));
    dialog.setWindowTitle(QStringLiteral("Skipped Files"));
    auto* list = new QPlainTextEdit(&dialog);
    list->setObjectName(QStringLiteral("SkippedList"));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    for (const std::string& line : skipped_) list->appendPlainText(QString::fromUtf8(line));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(560, 300);
    Dialogs().ShowModal(dialog);
}

}  // namespace vz
