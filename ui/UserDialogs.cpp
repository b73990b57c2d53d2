#include "ui/UserDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>

namespace vz {

namespace {

// A message box wraps its second text at the width of the first, breaking a short line like
// "5 files (5.69 MB) will be deleted permanently." that would fit the screen many times over.
void KeepLinesWhole(QMessageBox& box) {
    constexpr int kWidestLine = 520;
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label) return;
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    label->setMinimumWidth(std::min(widest + 2, kWidestLine));
}

int Ask(QWidget* owner, const QString& text, const QString& details, bool defaultNo,
        bool withCancel) {
    const QMessageBox::StandardButton escape = withCancel ? QMessageBox::Cancel : QMessageBox::No;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text,
                    QMessageBox::Yes | QMessageBox::No | escape, owner);
    box.setInformativeText(details);
    KeepLinesWhole(box);
    box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(escape);
    return box.exec();
}

class QtDialogs final : public UserDialogs {
public:
    void Information(QWidget* owner, const QString& text) override {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text,
                        QMessageBox::Ok, owner);
        box.exec();
    }

    ConfirmAnswer Confirm(QWidget* owner, const QString& text) override {
        return Confirm(owner, text, QString(), false);
    }

    ConfirmAnswer Confirm(QWidget* owner, const QString& text, const QString& details,
                          bool defaultNo) override {
        switch (Ask(owner, text, details, defaultNo, true)) {
            case QMessageBox::Yes:
                return ConfirmAnswer::Yes;
            case QMessageBox::No:
                return ConfirmAnswer::No;
            default:
                return ConfirmAnswer::Cancel;
        }
    }

    bool AskYesNo(QWidget* owner, const QString& text, const QString& details,
                  bool defaultNo) override {
        return Ask(owner, text, details, defaultNo, false) == QMessageBox::Yes;
    }

    void Error(QWidget* owner, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
        box.exec();
    }

    bool BrowseForFolder(QWidget* owner, const QString& title, QString& folder) override {
        return vz::BrowseForFolder(owner, title, folder);
    }

    bool SaveFileName(QWidget* owner, const QString& title, QString& path) override {
        return vz::SaveFileName(owner, title, path);
    }

    bool ChooseCatalogue(QWidget* owner, const QString& title, bool saving,
                         QString& path) override {
        return vz::ChooseCatalogue(owner, title, saving, path);
    }

    int ShowModal(QDialog& dialog) override { return dialog.exec(); }
};

QtDialogs& RealDialogs() {
    static QtDialogs dialogs;
    return dialogs;
}

UserDialogs* current = nullptr;

// Qt's file dialog reads its history and last folder from the Qt settings every Qt program of
// the user shares, and writes them back when it closes. This program keeps no state but its own
// settings file, so for the dialog's life those settings live in a folder thrown away after.
class ThrowawayQtSettings {
public:
    ThrowawayQtSettings() : userPath_(UserSettingsFolder()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
    }
    ~ThrowawayQtSettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userPath_);
    }
    ThrowawayQtSettings(const ThrowawayQtSettings&) = delete;
    ThrowawayQtSettings& operator=(const ThrowawayQtSettings&) = delete;

private:
    static QString UserSettingsFolder() {
        const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("x"));
        return QFileInfo(probe.fileName()).absolutePath();
    }

    QString userPath_;
    QTemporaryDir folder_;
};

}  // namespace

UserDialogs& Dialogs() {
    return current ? *current : RealDialogs();
}

void SetDialogs(UserDialogs* dialogs) {
    current = dialogs;
}

bool BrowseForFolder(QWidget* owner, const QString& title, QString& folder) {
    // Qt's own dialog, not the desktop's: it has the path field and the new-folder button
    // everywhere, and answers with a plain file-system path.
    const ThrowawayQtSettings throwaway;  // made before the dialog, gone after it
    QFileDialog dialog(owner, title);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.resize(760, 480);
    // Qt's details view starts with columns too narrow for a whole date.
    if (auto* view = dialog.findChild<QTreeView*>()) {
        view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // Until a folder was chosen, the user's own files are the likeliest place to start.
    dialog.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString chosen = QDir::cleanPath(dialog.selectedFiles().constFirst());
    if (!QFileInfo(chosen).isDir()) return false;
    folder = chosen;
    return true;
}

bool SaveFileName(QWidget* owner, const QString& title, QString& path) {
    const ThrowawayQtSettings throwaway;
    QFileDialog dialog(owner, title);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.resize(760, 480);
    const QFileInfo start(path.isEmpty() ? QDir::home().filePath(QStringLiteral("duplicates.csv"))
                                         : path);
    dialog.setDirectory(start.absoluteDir().exists() ? start.absolutePath() : QDir::homePath());
    dialog.selectFile(start.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().constFirst();
    return true;
}

bool ChooseCatalogue(QWidget* owner, const QString& title, bool saving, QString& path) {
    const ThrowawayQtSettings throwaway;
    QFileDialog dialog(owner, title);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setNameFilters(
        {QStringLiteral("Catalogues (*.vzcat *.sqlite *.db)"), QStringLiteral("All files (*)")});
    if (saving) dialog.setDefaultSuffix(QStringLiteral("vzcat"));
    dialog.resize(760, 480);
    dialog.setDirectory(QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().constFirst();
    return true;
}

}  // namespace vz
