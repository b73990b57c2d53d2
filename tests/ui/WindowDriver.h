#pragma once
// Drives the real main window as a user would, with every modal question answered by a fake.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QEventLoop>
#include <QTableWidget>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/ResultRows.h"
#include "support/TempTree.h"
#include "ui/CloneUnit.h"
#include "ui/DesktopOpener.h"
#include "ui/FilesModel.h"
#include "ui/UserDialogs.h"

// Failure messages show texts, not bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QUrl& url, std::ostream* out) {
    *out << url.toString().toStdString();
}

namespace vz::test {

class FakeDialogs final : public UserDialogs {
public:
    FakeDialogs() { SetDialogs(this); }
    ~FakeDialogs() override { SetDialogs(nullptr); }

    std::deque<std::optional<QString>> folderAnswers;  // nullopt: the browser was cancelled
    std::vector<QString> browsedFrom;                  // the folder each browser opened on
    std::deque<std::optional<QString>> saveAnswers;    // nullopt: the save dialog was cancelled
    std::vector<QString> savedFrom;                    // the path each save dialog opened on
    std::vector<QString> informations;
    std::vector<std::pair<QString, QString>> errors;  // caption, text
    std::vector<QString> confirmations;
    std::vector<QString> confirmationDetails;
    std::vector<bool> confirmationDefaultNo;
    std::vector<bool> confirmationYesNoOnly;   // asked without Cancel
    std::deque<ConfirmAnswer> confirmAnswers;  // none left: Cancel
    std::function<int(QDialog&)> showModal;    // none: the dialog is cancelled

    void Information(QWidget*, const QString& text) override { informations.push_back(text); }
    ConfirmAnswer Confirm(QWidget* owner, const QString& text) override {
        return Confirm(owner, text, QString(), false);
    }
    ConfirmAnswer Confirm(QWidget*, const QString& text, const QString& details,
                          bool defaultNo) override {
        confirmations.push_back(text);
        confirmationDetails.push_back(details);
        confirmationDefaultNo.push_back(defaultNo);
        confirmationYesNoOnly.push_back(false);
        if (confirmAnswers.empty()) return ConfirmAnswer::Cancel;
        const ConfirmAnswer answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }
    bool AskYesNo(QWidget* owner, const QString& text, const QString& details,
                  bool defaultNo) override {
        const bool yes = Confirm(owner, text, details, defaultNo) == ConfirmAnswer::Yes;
        confirmationYesNoOnly.back() = true;
        return yes;
    }
    void Error(QWidget*, const QString& caption, const QString& text) override {
        errors.emplace_back(caption, text);
    }
    bool BrowseForFolder(QWidget*, const QString&, QString& folder) override {
        browsedFrom.push_back(folder);
        std::optional<QString> answer;
        if (!folderAnswers.empty()) {
            answer = folderAnswers.front();
            folderAnswers.pop_front();
        }
        if (!answer) return false;
        folder = *answer;
        return true;
    }
    bool SaveFileName(QWidget*, const QString&, QString& path) override {
        savedFrom.push_back(path);
        std::optional<QString> answer;
        if (!saveAnswers.empty()) {
            answer = saveAnswers.front();
            saveAnswers.pop_front();
        }
        if (!answer) return false;
        path = *answer;
        return true;
    }
    std::deque<QString> catalogueAnswers;  // none left: the dialog was cancelled
    bool ChooseCatalogue(QWidget*, const QString&, bool, QString& path) override {
        if (catalogueAnswers.empty()) return false;
        path = catalogueAnswers.front();
        catalogueAnswers.pop_front();
        return true;
    }
    int ShowModal(QDialog& dialog) override {
        return showModal ? showModal(dialog) : QDialog::Rejected;
    }
};

// What the window asked the desktop to open, instead of launching anything.
class RecordedUrls {
public:
    RecordedUrls() {
        SetUrlOpener([this](const QUrl& url) {
            urls.push_back(url);
            return true;
        });
    }
    ~RecordedUrls() { SetUrlOpener({}); }
    RecordedUrls(const RecordedUrls&) = delete;
    RecordedUrls& operator=(const RecordedUrls&) = delete;

    std::vector<QUrl> urls;
};

// The main window over a fresh folder tree, with no settings file until one is saved.
class WindowOnTree : public ::testing::Test {
protected:
    TempTree tree;
    FakeDialogs dialogs;
    TCloneForm form{tree.Path("vevizodav.ini")};
};

template <class Control>
Control* Find(QWidget& form, const char* name) {
    auto* control = form.findChild<Control*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Until the window's thread doing `what` has told its end through `ended`; at once when it is
// not `running`.
template <typename EndSignal>
void WaitForEnd(TCloneForm& form, bool running, EndSignal ended, const char* what) {
    if (!running) return;
    QEventLoop loop;
    QObject::connect(&form, ended, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::minutes(2), &loop, [&loop, what] {
        ADD_FAILURE() << "the " << what << " did not end";
        loop.quit();
    });
    loop.exec();
}

// Until the window shows the scan's rows.
inline void WaitForScanEnd(TCloneForm& form) {
    WaitForEnd(form, form.ScanInProgress(), &TCloneForm::ScanEnded, "scan");
}

// Until the window dropped the removal's rows.
inline void WaitForRemovalEnd(TCloneForm& form) {
    WaitForEnd(form, form.RemovalInProgress(), &TCloneForm::RemovalEnded, "removal");
}

// A click on "Scan Start" or on a command that removes or replaces files returns once its
// work ended, as the tests read its result.
inline void Click(QWidget& form, const char* buttonName) {
    Find<QAbstractButton>(form, buttonName)->click();
    auto* window = qobject_cast<TCloneForm*>(&form);  // the buttons of a dialog start nothing
    if (!window) return;
    if (std::string_view(buttonName) == "ScanToolButton") WaitForScanEnd(*window);
    WaitForRemovalEnd(*window);
}

inline void AddFolder(TCloneForm& form, FakeDialogs& dialogs, const std::string& path) {
    dialogs.folderAnswers.push_back(QString::fromStdString(path));
    Click(form, "AddFolderToolButton");
}

inline QStringList FolderRows(TCloneForm& form) {
    auto* list = Find<QTableWidget>(form, "FolderListView");
    QStringList rows;
    for (int row = 0; row < list->rowCount(); ++row) rows << list->item(row, 0)->text();
    return rows;
}

inline std::vector<std::string> ShownFileNames(TCloneForm& form) {
    std::vector<std::string> names;
    for (int i = 0; i < form.Files().Count(); ++i) names.push_back(form.Files().File(i).name);
    return names;
}

// Cancel clicked as a user does while file number `n` is being read (the hook runs on the
// window's thread while the scan's waits). `filesShown` counts the files.
inline void CancelWhileReadingFile(TCloneForm& form, int n, int& filesShown) {
    form.SetFileShownHook([&form, n, &filesShown](const std::string&) {
        if (++filesShown == n) Click(form, "CancelButton");
    });
}

}  // namespace vz::test
