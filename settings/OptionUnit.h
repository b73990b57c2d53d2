#pragma once
// The Scan Options dialog: one instance for the program's life. The main window copies the
// scan settings into it before showing it and takes them back after OK; the dialog itself
// never touches the settings.
#include <QDateTime>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "walk/ScanSettings.h"

class QLineEdit;

namespace Ui {
class TOptionDlg;
}

class TOptionDlg : public QDialog {
    Q_OBJECT

public:
    explicit TOptionDlg(QWidget* parent = nullptr);
    ~TOptionDlg() override;

    // Pickers keep what they hold unless the bound is above 0; edits show only sizes above 0.
    void LoadFrom(const vz::ScanSettings& settings);
    // Sizes that are empty, malformed or out of range become 0; blanks around them do not
    // count. A date the user picked is a whole day: From its first second, To its last.
    void StoreTo(vz::ScanSettings& settings) const;

    void FileDateCheckBoxClick();
    void FileSizeCheckBoxClick();
    // The excluded folders: Add asks for one through the folder browser, Remove drops the
    // selected ones.
    void AddExcludedFolderButtonClick();
    void RemoveExcludedFolderButtonClick();
    void ClearCacheBtnClick();
    // The Keep Priorities dialog, opened over this one by its owner, which saves what it
    // chose at once: the priorities are not among the settings this dialog loads and stores.
    void KeepPrioritiesButtonClick();

    // OK keeps the dialog open while a size is not a whole number of kilobytes or a lower
    // bound lies above its upper bound, and says which through Refused; the dialog's owner
    // tells the user.
    void accept() override;

    // The folder browser its owner lends it: true only when a folder was chosen, then in
    // `folder`.
    std::function<bool(QWidget* owner, const QString& title, QString& folder)> browseForFolder;
    std::function<void(QWidget* owner)> editKeepPriorities;

signals:
    void Refused(const QString& problem);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate();
    QString BoundOrderProblem() const;
    QLineEdit* SizeNotWhole(QString& problem) const;

    std::unique_ptr<Ui::TOptionDlg> ui;
    // Bounds loaded from the settings, stored as they were while their picker still shows them.
    std::optional<QDateTime> loadedFrom_, loadedTo_;
};
