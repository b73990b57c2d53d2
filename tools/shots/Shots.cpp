// Saves pictures of the main window for a look at it: both pages, the busy panel while listing
// and while comparing, the pop-up menu, the options dialog and its refusal of a Min above Max,
// the Keep Priorities dialog, the questions of the deletion and of the replacements by hard
// links and by clones, the folder browser, a scan that found nothing, the narrowest window and
// one 800 px wide, a dark palette, a wide window, the tool bar, the About box, the groups sorted
// and filtered, a protected folder with its menu and a refused check, the progress of a
// deletion and the status bar after it, a catalogue's row, its copies and the question whether
// to trust it.
//   vevizodav-shots OUTPUT_FOLDER FOLDER...
// The deletion is real: it removes the checked files of the folders given.
// The folders are added through the folder list and scanned as a user would; the last one
// should hold no duplicate on its own, and the comparing should last over a second.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "settings/OptionDateTime.h"
#include "settings/OptionUnit.h"
#include "tools/shots/ScriptedDialogs.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/HistoryDialog.h"
#include "ui/UserDialogs.h"
#include "ui/VevizodavApplication.h"

namespace {

void LetTheScreenSettle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents();
}

bool Save(QWidget& widget, const QDir& folder, const char* name) {
    LetTheScreenSettle(100);
    const QString path = folder.filePath(QString::fromLatin1(name));
    const bool saved = widget.grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

// A settings file of no earlier window: each keeps its folder list in it.
std::string FreshIni() {
    const QString ini = QDir::temp().filePath("vevizodav-shots-none.ini");
    QFile::remove(ini);
    return ini.toStdString();
}

QString StatusText(vz::TCloneForm& form) {
    const auto* panel = form.findChild<QLabel*>("CountsPanel");
    return panel->isHidden() ? QString() : panel->text();
}

// Runs a command that opens a real modal box, saves the box once it is up, and cancels it.
bool SaveModalBox(const QDir& folder, const char* name, const std::function<void()>& open) {
    bool saved = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        saved = Save(*box, folder, name);
        if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->reject();
    });
    open();
    if (!saved) std::printf("FAILED %s: no box came up\n", name);
    return saved;
}

// OK on a Min above Max: the dialog as the user left it, then the message that refuses it.
bool SaveRefusal(vz::TCloneForm& form, const QDir& output) {
    form.Settings.FileSize = true;
    form.Settings.SizeMin = 500;
    form.Settings.SizeMax = 100;
    bool saved = false;
    QTimer::singleShot(0, [&] {
        auto* options = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!options) return;
        saved = Save(*options, output, "options-bounds.png");
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || box == options) return;
            saved &= Save(*box, output, "options-refused.png");
            box->accept();
        });
        options->findChild<QAbstractButton*>("OKBtn")->click();  // back once the box closed
        saved &= options->isVisible();
        options->reject();
    });
    form.findChild<QAbstractButton*>("OptionsToolButton")->click();
    if (!saved) std::printf("FAILED options-refused.png\n");
    return saved;
}

// The Keep Priorities dialog with a path to prefer and one to avoid, opened from the result
// list's menu.
bool SavePriorities(vz::TCloneForm& form, const QDir& output) {
    const std::vector<std::string> kept = form.Settings.KeepOrder;
    form.Settings.KeepOrder = {"prefer:/Photos/", "folder-order", "not-hidden",    "no-copy-mark",
                               "-oldest",         "newest",       "avoid:/Backup/"};
    const bool saved =
        SaveModalBox(output, "priorities.png", [&form] { form.KeepPriorities1Click(); });
    form.Settings.KeepOrder = kept;
    return saved;
}

// The options dialog with both filters off, then on with bounds, and the questions of the
// deletion and of the replacements by hard links and by clones.
bool SaveBoxes(vz::TCloneForm& form, const QDir& output) {
    TOptionDlg optionDlg(&form);
    form.OptionDlg = &optionDlg;
    vz::SetDialogs(nullptr);
    auto click = [&](const char* button) {
        return [&form, button] { form.findChild<QAbstractButton*>(button)->click(); };
    };
    bool saved = SaveModalBox(output, "options.png", click("OptionsToolButton"));
    form.Settings.FileDate = form.Settings.FileSize = true;
    form.Settings.DateFrom = ValueFromQDateTime(QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
    form.Settings.DateTo = ValueFromQDateTime(QDateTime(QDate(2023, 12, 31), QTime(0, 0)));
    form.Settings.SizeMin = 100;
    form.Settings.SizeMax = 250000;
    saved &= SaveModalBox(output, "options-filters.png", click("OptionsToolButton"));
    saved &= SavePriorities(form, output);
    saved &= SaveModalBox(output, "confirm.png", click("RemoveToolButton"));
    saved &= SaveModalBox(output, "confirm-hard-links.png", click("HardLinkToolButton"));
    saved &= SaveModalBox(output, "confirm-clones.png", click("CloneToolButton"));
    saved &= SaveModalBox(output, "browser.png", [&form] {
        QString folder = QDir::tempPath();
        vz::BrowseForFolder(&form, QStringLiteral("Please select one folder."), folder);
    });
    saved &= SaveRefusal(form, output);
    form.OptionDlg = nullptr;
    return saved;
}

// The colours of a typical dark desktop theme; Qt derives the shades of frames and lines from
// the button colour.
QPalette DarkPalette() {
    QPalette dark(QColor(49, 54, 59));
    dark.setColor(QPalette::Base, QColor(35, 38, 41));
    dark.setColor(QPalette::AlternateBase, QColor(42, 46, 50));
    dark.setColor(QPalette::Text, QColor(239, 240, 241));
    dark.setColor(QPalette::Highlight, QColor(61, 174, 233));
    dark.setColor(QPalette::HighlightedText, QColor(252, 252, 252));
    dark.setColor(QPalette::PlaceholderText, QColor(161, 169, 177));
    dark.setColor(QPalette::Link, QColor(41, 128, 185));
    return dark;
}

// The scan and the removal run on threads of their own: the window's loop turns until the one
// clicked has ended, as a user would wait.
void ClickAndWait(vz::TCloneForm& form, const char* button) {
    form.findChild<QAbstractButton*>(button)->click();
    QElapsedTimer waited;
    waited.start();
    while ((form.ScanInProgress() || form.RemovalInProgress()) && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void AddAndScan(vz::TCloneForm& form, ScriptedDialogs& dialogs, const QStringList& folders) {
    for (const QString& folder : folders) {
        dialogs.folders << QDir(folder).absolutePath();
        form.findChild<QAbstractButton*>("AddFolderToolButton")->click();
    }
    ClickAndWait(form, "ScanToolButton");
}

// A scan of the last folder alone, which finds nothing, and the result page at the window's
// least width and on a dark palette.
bool SaveVariants(ScriptedDialogs& dialogs, const QStringList& folders, const QDir& output) {
    vz::SetDialogs(&dialogs);
    bool saved = true;
    {
        vz::TCloneForm form(FreshIni());
        form.show();
        AddAndScan(form, dialogs, {folders.last()});
        saved &= Save(form, output, "empty.png");
    }
    vz::TCloneForm form(FreshIni());
    form.show();
    AddAndScan(form, dialogs, folders);
    form.resize(1, form.height());
    saved &= Save(form, output, "narrow.png");
    form.resize(800, 540);
    saved &= Save(form, output, "width-800.png");
    form.resize(900, form.height());
    form.setPalette(DarkPalette());
    form.findChild<QTableView*>("FilesListView")->setFocus();
    saved &= Save(form, output, "dark.png");
    return saved;
}

// The result page of a wide window, the tool bar alone and the About box of the status bar's
// link.
bool SaveWide(ScriptedDialogs& dialogs, const QStringList& folders, const QDir& output) {
    vz::SetDialogs(&dialogs);
    vz::TCloneForm form(FreshIni());
    form.resize(1600, 540);
    form.show();
    AddAndScan(form, dialogs, folders);
    bool saved = Save(form, output, "wide.png");
    saved &= Save(*form.findChild<QWidget*>("ToolBar"), output, "toolbar.png");
    vz::SetDialogs(nullptr);
    saved &= SaveModalBox(output, "about.png", [&form] { form.WebPanelClick(); });
    vz::SetDialogs(&dialogs);
    return saved;
}

// The Duplicate Folders page once the scan has ended, and the question of its removal.
bool SaveFolderGroups(ScriptedDialogs& dialogs, const QStringList& folders, const QDir& output) {
    vz::SetDialogs(&dialogs);
    vz::TCloneForm form(FreshIni());
    form.resize(1000, 540);
    form.show();
    AddAndScan(form, dialogs, folders);
    form.findChild<QTabWidget*>("PageControl")->setCurrentIndex(2);
    form.findChild<QTableView*>("FoldersListView")->setFocus();
    bool saved = Save(form, output, "folder-groups.png");
    vz::SetDialogs(nullptr);
    saved &= SaveModalBox(output, "confirm-folders.png", [&form] {
        form.findChild<QAction*>("DeleteCheckedFolders1")->trigger();
    });
    vz::SetDialogs(&dialogs);
    return saved;
}

// The Duplicate Folders page after its checked folders were deleted, the news in the status
// bar; of a small tree of its own, as the other pictures need the demo whole: a trip, its
// backup, and an older copy of part of it under other names.
bool SaveFolderRemoval(ScriptedDialogs& dialogs, const QDir& output) {
    QTemporaryDir tree;
    const std::string root = tree.path().toStdString();
    const auto file = [&root](const std::string& path, std::size_t size, char fill) {
        std::filesystem::create_directories(std::filesystem::path(root + path).parent_path());
        std::FILE* out = std::fopen((root + path).c_str(), "wb");
        if (out == nullptr) return;
        const std::string bytes(size, fill);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    };
    for (const char* top : {"/Photos/Trip 2023", "/Backup/Trip 2023"}) {
        file(std::string(top) + "/beach.jpg", 2400000, 'b');
        file(std::string(top) + "/sunset.jpg", 870000, 's');
        file(std::string(top) + "/raw/r1.cr2", 50000, 'r');
    }
    file("/Photos/own.txt", 300, 'p');
    file("/Backup/own.txt", 200, 'q');
    file("/Old/IMG_0001.jpg", 2400000, 'b');
    file("/Old/own.txt", 100, 'o');
    const QStringList copies = {tree.path() + "/Photos", tree.path() + "/Backup",
                                tree.path() + "/Old"};
    vz::SetDialogs(&dialogs);
    vz::TCloneForm form(FreshIni());
    form.resize(1000, 540);
    form.show();
    AddAndScan(form, dialogs, copies);
    QElapsedTimer waited;
    waited.start();
    while (form.ScanInProgress() && waited.elapsed() < 60000) QCoreApplication::processEvents();
    form.findChild<QTabWidget*>("PageControl")->setCurrentIndex(2);
    dialogs.removalAnswer = vz::ConfirmAnswer::Yes;
    form.findChild<QAction*>("DeleteCheckedFolders1")->trigger();
    while (form.RemovalInProgress() && waited.elapsed() < 120000) QCoreApplication::processEvents();
    dialogs.removalAnswer = vz::ConfirmAnswer::No;
    return Save(form, output, "folders-removed.png");
}

// The system's removal calls, saving the progress box once it is up.
class PictureOfProgress : public vz::RemovalOps {
public:
    PictureOfProgress(QWidget& form, const QDir& output) : form_(form), output_(output) {}
    int Unlink(const vz::FolderHandle& folder, const std::string& name,
               const std::string& path) override {
        // Called on the removal's thread; the box is pictured on the window's.
        QMetaObject::invokeMethod(
            &form_,
            [this] {
                auto* box = form_.findChild<QWidget*>("RemovalProgressDialog");
                if (!saved && box && box->isVisible())
                    saved = Save(*box, output_, "removal-progress.png");
            },
            Qt::BlockingQueuedConnection);
        return vz::RemovalOps::Unlink(folder, name, path);
    }
    bool saved = false;

private:
    QWidget& form_;
    const QDir& output_;
};

// Deletes the checked files but one, which changed after the scan and so stays; the groups
// down to one copy leave the list.
bool SaveRemoval(ScriptedDialogs& dialogs, const QStringList& folders, const QDir& output) {
    const std::string ini = FreshIni();
    vz::SetDialogs(&dialogs);
    vz::TCloneForm form(ini);
    form.resize(900, 540);
    form.show();
    AddAndScan(form, dialogs, folders);
    for (int i = 0; i < form.Files().Count(); ++i) {
        if (!form.Files().File(i).checked) continue;
        QFile changed(QFile::decodeName(QByteArray::fromStdString(form.Files().Path(i))));
        changed.open(QIODevice::ReadWrite);
        changed.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        break;
    }
    // The progress box would wait until the removal had lasted half a second.
    PictureOfProgress picturing(form, output);
    form.Removal = &picturing;
    form.RemovalProgressDelay = std::chrono::milliseconds(0);
    dialogs.removalAnswer = vz::ConfirmAnswer::Yes;
    ClickAndWait(form, "RemoveToolButton");
    dialogs.removalAnswer = vz::ConfirmAnswer::No;
    form.Removal = &vz::SystemRemoval();
    if (!picturing.saved) std::printf("FAILED removal-progress.png: no box came up\n");
    return Save(form, output, "removed.png") && picturing.saved;
}

// After the removal: the demo's copies scanned again, removed and undone (the window that told
// how the undo went), removed once more, then the history of the clean-ups.
bool SaveHistory(ScriptedDialogs& dialogs, const QStringList& folders, const QDir& output) {
    vz::SetDialogs(&dialogs);
    vz::TCloneForm form(FreshIni());
    form.resize(900, 540);
    form.show();
    AddAndScan(form, dialogs, folders);
    dialogs.removalAnswer = vz::ConfirmAnswer::Yes;
    ClickAndWait(form, "RemoveToolButton");
    dialogs.removalAnswer = vz::ConfirmAnswer::No;
    form.findChild<QAction*>("UndoLastCleanup1")->trigger();
    bool saved = Save(form, output, "undone.png");
    // Removed again, so the newest clean-up offers its Undo.
    ClickAndWait(form, "ScanToolButton");
    dialogs.removalAnswer = vz::ConfirmAnswer::Yes;
    ClickAndWait(form, "RemoveToolButton");
    dialogs.removalAnswer = vz::ConfirmAnswer::No;
    vz::HistoryDialog history(&form, [](const std::string&) {});
    history.resize(720, 260);
    history.show();
    saved &= Save(history, output, "history.png");
    return saved;
}

// The groups ordered by size, largest first, and filtered by a part of their paths.
bool SaveSortedFiltered(ScriptedDialogs& dialogs, const QStringList& folders, const QDir& output,
                        const QString& filter) {
    vz::SetDialogs(&dialogs);
    vz::TCloneForm form(FreshIni());
    form.resize(900, 540);
    form.show();
    AddAndScan(form, dialogs, folders);
    form.FilesHeaderClick(vz::FilesModel::FileSizeColumn);
    form.findChild<QLineEdit*>("FilterEdit")->setText(filter);
    return Save(form, output, "sorted-filtered.png");
}

// The tool tip is a window of its own, so it is painted onto the window's picture where it
// stands.
bool SaveWithToolTip(QWidget& form, const QDir& folder, const char* name) {
    LetTheScreenSettle(100);
    QImage picture = form.grab().toImage();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->inherits("QTipLabel") || !top->isVisible()) continue;
        QPainter painter(&picture);
        painter.drawPixmap(top->pos() - form.mapToGlobal(QPoint(0, 0)), top->grab());
    }
    const QString path = folder.filePath(QString::fromLatin1(name));
    const bool saved = picture.save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

// The second folder protected through the folder list's menu, then a scan, and a check on one
// of its files refused. The settings file is its own, so the other pictures show no lock.
bool SaveProtected(ScriptedDialogs& dialogs, const QStringList& folders, const QDir& output) {
    const QString ini = QDir::temp().filePath("vevizodav-shots-protect.ini");
    QFile::remove(ini);
    vz::SetDialogs(&dialogs);
    bool saved = true;
    {
        vz::TCloneForm form(ini.toStdString());
        form.resize(900, 540);
        form.show();
        for (const QString& folder : folders) {
            dialogs.folders << QDir(folder).absolutePath();
            form.findChild<QAbstractButton*>("AddFolderToolButton")->click();
        }
        auto* list = form.findChild<QTableWidget*>("FolderListView");
        list->setFocus();
        list->setCurrentCell(1, 0);
        emit list->customContextMenuRequested(list->visualItemRect(list->item(1, 0)).center());
        auto* menu = form.findChild<QMenu*>("FolderPopupMenu");
        saved &= Save(*menu, output, "protect-menu.png");
        form.findChild<QAction*>("ProtectFolder1")->trigger();
        menu->hide();
        saved &= Save(form, output, "protected-folder.png");

        ClickAndWait(form, "ScanToolButton");
        const std::string under = QDir(folders[1]).canonicalPath().toStdString() + '/';
        for (int row = 0; row < form.Files().Count(); ++row) {
            if (form.Files().Path(row).compare(0, under.size(), under) != 0) continue;
            form.Files().setData(form.Files().index(row, 0), Qt::Checked, Qt::CheckStateRole);
            break;
        }
        saved &= SaveWithToolTip(form, output, "check-refused.png");
    }
    QFile::remove(ini);
    return saved;
}

// Until `signal` of `form` came, or a minute passed.
template <class Signal>
void WaitFor(vz::TCloneForm& form, Signal signal) {
    QEventLoop loop;
    QObject::connect(&form, signal, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::minutes(1), &loop, &QEventLoop::quit);
    loop.exec();
}

// Yes to a removal's question, then the real box for the next one: the question whether to
// trust a catalogue, saved and declined by SaveModalBox. Everything else is scripted.
class TrustQuestionDialogs final : public vz::UserDialogs {
public:
    TrustQuestionDialogs(vz::UserDialogs& scripted, vz::UserDialogs& real)
        : scripted_(scripted), real_(real) {}
    using vz::UserDialogs::Confirm;
    void Information(QWidget* owner, const QString& text) override {
        scripted_.Information(owner, text);
    }
    vz::ConfirmAnswer Confirm(QWidget* owner, const QString& text) override {
        return scripted_.Confirm(owner, text);
    }
    bool AskYesNo(QWidget* owner, const QString& text, const QString& details,
                  bool defaultNo) override {
        return asked_++ == 0 || real_.AskYesNo(owner, text, details, defaultNo);
    }
    void Error(QWidget* owner, const QString& caption, const QString& text) override {
        scripted_.Error(owner, caption, text);
    }
    bool BrowseForFolder(QWidget* owner, const QString& title, QString& folder) override {
        return scripted_.BrowseForFolder(owner, title, folder);
    }
    bool SaveFileName(QWidget* owner, const QString& title, QString& path) override {
        return scripted_.SaveFileName(owner, title, path);
    }
    bool ChooseCatalogue(QWidget* owner, const QString& title, bool saving,
                         QString& path) override {
        return scripted_.ChooseCatalogue(owner, title, saving, path);
    }
    int ShowModal(QDialog& dialog) override { return scripted_.ShowModal(dialog); }

private:
    vz::UserDialogs& scripted_;
    vz::UserDialogs& real_;
    int asked_ = 0;
};

// The last folder, whose copies are all on the catalogued drive, scanned against the catalogue
// alone and its checked files deleted: the question whether to trust the catalogue, declined.
bool SaveTrustQuestion(ScriptedDialogs& dialogs, const QString& folder, const QString& catalogue,
                       const QDir& output) {
    vz::SetDialogs(nullptr);
    TrustQuestionDialogs trust(dialogs, vz::Dialogs());
    vz::SetDialogs(&trust);
    vz::TCloneForm form(FreshIni());
    form.resize(900, 540);
    form.show();
    dialogs.folders << QDir(folder).absolutePath();
    form.findChild<QAbstractButton*>("AddFolderToolButton")->click();
    dialogs.catalogues << catalogue;
    form.findChild<QAction*>("AddCatalogue1")->trigger();
    form.findChild<QAbstractButton*>("ScanToolButton")->click();
    WaitFor(form, &vz::TCloneForm::ScanEnded);
    const bool saved = SaveModalBox(output, "catalogue-trust.png", [&form] {
        form.findChild<QAbstractButton*>("RemoveToolButton")->click();
    });
    if (form.RemovalInProgress()) WaitFor(form, &vz::TCloneForm::RemovalEnded);
    vz::SetDialogs(&dialogs);
    return saved;
}

// The second folder catalogued through its pop-up item, then the others scanned against the
// catalogue's row: the folder list with that row, and the result with the catalogue's copies.
bool SaveCatalogue(ScriptedDialogs& dialogs, const QStringList& folders, const QDir& output) {
    const QString catalogue = QDir::temp().filePath("vevizodav-shots.vzcat");
    QFile::remove(catalogue);
    vz::SetDialogs(&dialogs);
    bool saved = true;
    {
        vz::TCloneForm form(FreshIni());
        form.show();
        dialogs.folders << QDir(folders[1]).absolutePath();
        form.findChild<QAbstractButton*>("AddFolderToolButton")->click();
        dialogs.catalogues << catalogue;
        form.findChild<QAction*>("CatalogueFolder1")->trigger();
        WaitFor(form, &vz::TCloneForm::CatalogueWritten);
        saved &= Save(form, output, "catalogue-written.png");
    }
    vz::TCloneForm form(FreshIni());
    form.resize(900, 540);
    form.show();
    for (int k = 0; k < folders.size(); ++k) {
        if (k == 1) continue;
        dialogs.folders << QDir(folders[k]).absolutePath();
        form.findChild<QAbstractButton*>("AddFolderToolButton")->click();
    }
    dialogs.catalogues << catalogue;
    form.findChild<QAction*>("AddCatalogue1")->trigger();
    saved &= Save(form, output, "catalogue-row.png");
    form.findChild<QAbstractButton*>("ScanToolButton")->click();
    WaitFor(form, &vz::TCloneForm::ScanEnded);
    saved &= Save(form, output, "catalogue-copies.png");
    saved &= SaveTrustQuestion(dialogs, folders.back(), catalogue, output);
    QFile::remove(catalogue);
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    vz::VevizodavApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: vevizodav-shots OUTPUT_FOLDER FOLDER...\n");
        return 2;
    }
    const QDir output(args[1]);
    // The removals the pictures make are journaled here, never in the user's state folder.
    const QTemporaryDir stateHome;
    qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());
    ScriptedDialogs dialogs;
    vz::SetDialogs(&dialogs);

    vz::TCloneForm form(FreshIni());
    form.show();
    QCursor::setPos(form.mapToGlobal(QPoint(form.width() / 2, form.height() - 60)));
    auto* addFolder = form.findChild<QAbstractButton*>("AddFolderToolButton");
    for (const QString& folder : args.mid(2)) {
        dialogs.folders << QDir(folder).absolutePath();
        addFolder->click();
    }
    bool saved = Save(form, output, "folders.png");

    int filesShown = 0;
    form.SetFileShownHook([&](const std::string&) {
        if (++filesShown == 3) saved &= Save(form, output, "busy.png");
    });
    bool comparingSaved = false;
    QTimer comparing;
    QObject::connect(&comparing, &QTimer::timeout, [&] {
        if (comparingSaved || !StatusText(form).contains(QStringLiteral(", about "))) return;
        comparingSaved = true;
        saved &= Save(form, output, "comparing.png");
    });
    comparing.start(10);
    ClickAndWait(form, "ScanToolButton");
    comparing.stop();
    form.SetFileShownHook(nullptr);
    if (!comparingSaved) std::printf("FAILED comparing.png: no time left was shown\n");
    saved &= comparingSaved;
    saved &= Save(form, output, "files.png");

    // The progress bar as the grouping of a long list shows it.
    auto* progressBar = form.findChild<QProgressBar*>("ProgressBar");
    progressBar->setValue(60);
    progressBar->show();
    saved &= Save(*form.statusBar(), output, "progress.png");
    progressBar->hide();

    // Opened over a result row, as a right click there does.
    auto* files = form.findChild<QTableView*>("FilesListView");
    files->setFocus();
    files->setCurrentIndex(files->model()->index(1, 0));
    emit files->customContextMenuRequested(QPoint(200, 40));
    auto* menu = form.findChild<QMenu*>("PopupMenu");
    saved &= Save(*menu, output, "menu.png");
    menu->hide();

    saved &= SaveBoxes(form, output);
    saved &= SaveVariants(dialogs, args.mid(2), output);
    saved &= SaveWide(dialogs, args.mid(2), output);
    saved &= SaveFolderGroups(dialogs, args.mid(2), output);
    saved &= SaveFolderRemoval(dialogs, output);
    // Before the removal, which takes files away.
    saved &= SaveSortedFiltered(dialogs, args.mid(2), output, QDir(args[2]).dirName());
    saved &= SaveProtected(dialogs, args.mid(2), output);
    saved &= SaveCatalogue(dialogs, args.mid(2), output);
    saved &= SaveRemoval(dialogs, args.mid(2), output);
    saved &= SaveHistory(dialogs, args.mid(2), output);
    return saved ? 0 : 1;
}
