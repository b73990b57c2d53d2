// What the window adds to the search: run by bench/window_bench.sh.
//   window_bench scan FOLDER   scans FOLDER through the main window, prints seconds
//   window_bench group ROWS    groups ROWS result rows into the window's list and headless,
//                              prints both times and their ratio
// Both also print the longest time the event loop waited, to show the window stayed live.
//   window_bench counts ROWS   Check All on ROWS result rows, then one mark by hand: how long
//                              each takes, and how much of it the status bar's counts take
//   window_bench remove FOLDER scans FOLDER through the main window, checks all copies but one
//                              in each group and deletes them: seconds and the longest event
//                              wait of the deletion alone (FOLDER's duplicates are lost)
//   window_bench memory FOLDER scans FOLDER through the main window (no checksum cache) and
//                              prints the process's memory: at start, its peak, after the
//                              scan and once the list is emptied
#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "grouping/ListDuplicates.h"
#include "reading/FileDigest.h"
#include "tools/shots/ScriptedDialogs.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"
#include "ui/UserDialogs.h"
#include "ui/VevizodavApplication.h"

namespace {

// The longest wait between two ticks of a 10 ms timer: how long a click could go unanswered.
class LoopWatch {
public:
    LoopWatch() {
        QObject::connect(&timer_, &QTimer::timeout, &timer_,
                         [this] { longest_ = std::max(longest_, sinceTick_.restart()); });
        sinceTick_.start();
        timer_.start(10);
    }
    qint64 LongestMs() const { return longest_; }
    // The work right before an end signal delays the next tick: waiting for it counts that gap.
    qint64 LongestMsWithLastGap() {
        QEventLoop loop;
        QObject::connect(&timer_, &QTimer::timeout, &loop, &QEventLoop::quit);
        loop.exec();
        return longest_;
    }

private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longest_ = 0;
};

// Headless grouping keeps the result, as any user of it would.
class Quiet final : public vz::GroupingObserver {
public:
    void SetProgressVisible(bool) override {}
    void SetProgress(int) override {}
};

// The first paint of the window loads fonts and pictures; that is start-up, not scanning.
void ShowSettled(QWidget& window) {
    window.show();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) QCoreApplication::processEvents();
}

// A fresh file each time: the window remembers its folder list in it.
std::string TempIni() {
    const QString path = QDir::temp().filePath("window-bench-none.ini");
    QFile::remove(path);
    return path.toStdString();
}

// The scan and the removal run on threads of their own; the window's event loop turns until
// the one running has told its end.
template <typename EndSignal>
void WaitForEnd(vz::TCloneForm& form, bool running, EndSignal ended) {
    if (!running) return;
    QEventLoop loop;
    QObject::connect(&form, ended, &loop, &QEventLoop::quit);
    loop.exec();
}

void WaitForScanEnd(vz::TCloneForm& form) {
    WaitForEnd(form, form.ScanInProgress(), &vz::TCloneForm::ScanEnded);
}

// The window shown with `folder` in its list, the folder browser answered by `dialogs`.
void ShowWithFolder(vz::TCloneForm& form, ScriptedDialogs& dialogs, const QString& folder) {
    dialogs.folders << QDir(folder).absolutePath();
    ShowSettled(form);
    form.findChild<QAbstractButton*>("AddFolderToolButton")->click();
}

int Scan(const QString& folder) {
    ScriptedDialogs dialogs;
    vz::SetDialogs(&dialogs);
    vz::TCloneForm form(TempIni());
    ShowWithFolder(form, dialogs, folder);
    LoopWatch watch;
    QElapsedTimer timer;
    timer.start();
    form.findChild<QAbstractButton*>("ScanToolButton")->click();
    WaitForScanEnd(form);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("window scan %.3f s, %d rows, longest event wait %lld ms\n", seconds,
                form.Files().Count(), static_cast<long long>(watch.LongestMsWithLastGap()));
    vz::SetDialogs(nullptr);
    return 0;
}

void WaitForRemovalEnd(vz::TCloneForm& form) {
    WaitForEnd(form, form.RemovalInProgress(), &vz::TCloneForm::RemovalEnded);
}

int Remove(const QString& folder) {
    ScriptedDialogs dialogs;
    vz::SetDialogs(&dialogs);
    vz::TCloneForm form(TempIni());
    ShowWithFolder(form, dialogs, folder);
    form.findChild<QAbstractButton*>("ScanToolButton")->click();
    WaitForScanEnd(form);
    form.findChild<QAction*>("SmartSelect1")->trigger();
    form.Files().Flush();
    const auto checked = form.Files().Counts().checked;
    dialogs.removalAnswer = vz::ConfirmAnswer::Yes;
    LoopWatch watch;
    QElapsedTimer timer;
    timer.start();
    form.findChild<QAbstractButton*>("RemoveToolButton")->click();
    WaitForRemovalEnd(form);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf(
        "window removal of %lld checked files %.3f s, %d rows left, longest event wait %lld ms\n",
        static_cast<long long>(checked), seconds, form.Files().Count(),
        static_cast<long long>(watch.LongestMsWithLastGap()));
    vz::SetDialogs(nullptr);
    return 0;
}

// Pairs of files with equal content: one result row per record.
vz::CandidateLists MakeRecords(int records) {
    vz::CandidateLists lists;
    for (int i = 0; i < records; ++i) {
        const int content = i / 2;
        vz::FileDigest digest;
        digest.crc = static_cast<std::uint32_t>(content) * 2654435761u + 1;
        digest.hash = {static_cast<std::uint64_t>(content), 7};
        digest.stamp = {1, static_cast<std::uint64_t>(i + 1), 1000 + content % 5000, 1700000000, 0};
        const std::string path = "/data/folder" + std::to_string(i % 500) + "/file" +
                                 std::to_string(i) + (i % 2 ? ".jpg" : ".dat");
        digest.stamp.mtimeSec = 1700000000 + i;
        lists.Append(path, digest.stamp);
        lists.SetChecksums(lists.Count() - 1, digest.crc, digest.hash);
    }
    return lists;
}

int Group(int records, int repetitions) {
    const vz::CandidateLists records0 = MakeRecords(records);
    vz::TCloneForm form(TempIni());
    form.Settings.ReadAll = true;  // records already read: the every-file grouping
    ShowSettled(form);
    double headless = 1e9, window = 1e9;
    qint64 longestWait = 0;
    for (int run = 0; run < repetitions; ++run) {
        vz::CandidateLists lists = records0;
        Quiet quiet;
        vz::ScanResult kept;
        QElapsedTimer timer;
        timer.start();
        vz::ListDuplicates(lists, vz::ProofClasses{}, quiet, kept);
        headless = std::min(headless, static_cast<double>(timer.nsecsElapsed()) / 1e9);

        form.Files().Clear();
        form.Lists = records0;
        LoopWatch watch;
        timer.restart();
        form.FindDuplicates({});  // no folders: the grouping stage alone
        WaitForScanEnd(form);
        window = std::min(window, static_cast<double>(timer.nsecsElapsed()) / 1e9);
        longestWait = std::max(longestWait, watch.LongestMs());
        if (form.Files().Count() != static_cast<int>(kept.files.size())) {
            std::fprintf(stderr, "row counts differ\n");
            return 1;
        }
    }
    std::printf(
        "grouping %d rows, best of %d: headless %.3f s, window %.3f s, ratio %.2fx, "
        "longest event wait %lld ms\n",
        form.Files().Count(), repetitions, headless, window, window / headless,
        static_cast<long long>(longestWait));
    return 0;
}

double MillisecondsOf(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The counts follow the marks on the next turn of the event loop; that turn also paints, so
// the text is refreshed through the form's own call as well, alone.
int Counts(int records, int repetitions) {
    vz::TCloneForm form(TempIni());
    form.Settings.ReadAll = true;  // records already read: grouped as they are
    ShowSettled(form);
    vz::CandidateLists lists = MakeRecords(records);
    form.Lists = lists;
    form.FindDuplicates({});
    WaitForScanEnd(form);
    form.Files().Flush();
    auto* checkAll = form.findChild<QAction*>("CheckAll1");
    auto* uncheckAll = form.findChild<QAction*>("UncheckAll1");
    auto* counts = form.findChild<QLabel*>("CountsPanel");
    double marks = 1e9, loopTurn = 1e9, text = 1e9, oneMark = 1e9;
    for (int run = 0; run < repetitions; ++run) {
        uncheckAll->trigger();
        QCoreApplication::processEvents();
        marks = std::min(marks, MillisecondsOf([&] { checkAll->trigger(); }));
        loopTurn = std::min(loopTurn, MillisecondsOf([] { QCoreApplication::processEvents(); }));
        text = std::min(text, MillisecondsOf([&] { counts->setText(form.CountsText()); }));
        const QModelIndex first = form.Files().index(0, 0);
        oneMark = std::min(oneMark, MillisecondsOf([&] {
                               form.Files().setData(first, Qt::Unchecked, Qt::CheckStateRole);
                               QCoreApplication::processEvents();
                           }));
    }
    std::printf(
        "counts on %d rows, best of %d: Check All %.1f ms, then the loop turn that shows the "
        "counts %.1f ms (counts text alone %.3f ms); one mark by hand shown in %.1f ms\n"
        "  %s\n",
        form.Files().Count(), repetitions, marks, loopTurn, text, oneMark,
        qPrintable(counts->text()));
    return 0;
}

// A line of /proc/self/status in KiB, e.g. "VmRSS" or "VmHWM" (the peak of VmRSS).
long StatusKib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// The list is emptied as a new scan empties it before walking (the candidate records are
// gone by then).
int Memory(const QString& folder) {
    ScriptedDialogs dialogs;
    dialogs.folders << QDir(folder).absolutePath();
    vz::SetDialogs(&dialogs);
    vz::TCloneForm form(TempIni());
    form.Settings.UseCache = false;
    ShowSettled(form);
    const long start = StatusKib("VmRSS");
    form.findChild<QAbstractButton*>("AddFolderToolButton")->click();
    form.findChild<QAbstractButton*>("ScanToolButton")->click();
    WaitForScanEnd(form);
    ShowSettled(form);  // the rows painted, as a user would see them
    const int rows = form.Files().Count();
    if (form.Lists.Count() != 0) std::fprintf(stderr, "the window kept its candidate records\n");
    const long afterScan = StatusKib("VmRSS");
    const long peak = StatusKib("VmHWM");
    form.Files().Clear();
    ShowSettled(form);
    std::printf(
        "window memory: %d rows, start %ld KiB, peak %ld KiB, after the scan %ld KiB, "
        "list emptied %ld KiB\n",
        rows, start, peak, afterScan, StatusKib("VmRSS"));
    vz::SetDialogs(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    vz::VevizodavApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args[1] == "scan") return Scan(args[2]);
    if (args.size() >= 3 && args[1] == "group")
        return Group(args[2].toInt(), args.size() >= 4 ? args[3].toInt() : 3);
    if (args.size() >= 3 && args[1] == "memory") return Memory(args[2]);
    if (args.size() >= 3 && args[1] == "remove") return Remove(args[2]);
    if (args.size() >= 3 && args[1] == "counts")
        return Counts(args[2].toInt(), args.size() >= 4 ? args[3].toInt() : 5);
    std::fprintf(stderr,
                 "usage: window_bench scan FOLDER | group ROWS [REPETITIONS] | counts ROWS "
                 "[REPETITIONS] | memory FOLDER | remove FOLDER\n");
    return 2;
}
