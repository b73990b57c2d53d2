#pragma once
// Every modal question the window asks goes through one object, so tests can answer it
// without running a modal loop.
#include <QString>

class QDialog;
class QWidget;

namespace vz {

enum class ConfirmAnswer { Yes, No, Cancel };

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // "Information" box: information icon, OK.
    virtual void Information(QWidget* owner, const QString& text) = 0;
    // "Confirm" box: Yes, No, Cancel; Enter answers Yes, Escape Cancel.
    virtual ConfirmAnswer Confirm(QWidget* owner, const QString& text) = 0;
    // The same box with `details` below the question; `defaultNo` makes No the answer to Enter.
    virtual ConfirmAnswer Confirm(QWidget* owner, const QString& text, const QString& details,
                                  bool defaultNo) {
        (void)details;
        (void)defaultNo;
        return Confirm(owner, text);
    }
    // The same box with Yes and No alone, where Cancel would add nothing; Escape answers No.
    // True for Yes.
    virtual bool AskYesNo(QWidget* owner, const QString& text, const QString& details,
                          bool defaultNo) {
        return Confirm(owner, text, details, defaultNo) == ConfirmAnswer::Yes;
    }
    // The application's failure box: error icon, OK.
    virtual void Error(QWidget* owner, const QString& caption, const QString& text) = 0;
    // True only when a real folder was chosen; then folder holds its path.
    virtual bool BrowseForFolder(QWidget* owner, const QString& title, QString& folder) = 0;
    // True only when a file name was chosen; then path holds it. Opens on path when given.
    virtual bool SaveFileName(QWidget* owner, const QString& title, QString& path) = 0;
    // A catalogue file: one to write (`saving`, asking before one is replaced) or one to read.
    // True only when a file was chosen; then path holds it.
    virtual bool ChooseCatalogue(QWidget* owner, const QString& title, bool saving, QString& path) {
        (void)owner;
        (void)title;
        (void)saving;
        (void)path;
        return false;
    }
    // Shows a dialog modally and returns its result code.
    virtual int ShowModal(QDialog& dialog) = 0;
};

UserDialogs& Dialogs();
void SetDialogs(UserDialogs* dialogs);  // nullptr restores the real ones

// The real folder browser: a directory dialog over the whole file system, opened on folder
// (the home folder when folder is empty or gone). It leaves no trace in Qt's shared settings.
// The path comes back without a trailing '/', except the root itself.
bool BrowseForFolder(QWidget* owner, const QString& title, QString& folder);

// The real save-file dialog for a CSV file; like the folder browser, it leaves no trace in Qt's
// shared settings. It asks before an existing file is replaced.
bool SaveFileName(QWidget* owner, const QString& title, QString& path);

// The real file dialog for a catalogue, to write or to read.
bool ChooseCatalogue(QWidget* owner, const QString& title, bool saving, QString& path);

}  // namespace vz
