#pragma once
// Runs the window's scan on a thread of its own, so the window answers while it walks and
// compares: the busy panel and the status bar read its latest progress at their own pace,
// and the finished result comes back through the window's event loop.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "results/FolderGroups.h"
#include "results/ScanResult.h"
#include "search/ScanPipeline.h"
#include "walk/CandidateLists.h"
#include "walk/ScanSettings.h"

namespace vz {

// How far the scan got, as the worker last said.
struct ScanProgress {
    std::string folder, file;
    std::size_t files = 0, folders = 0;
    bool comparing = false;
    CompareProgress compare;
    std::chrono::steady_clock::time_point stageStart;  // of the comparing stage under way
    std::uint64_t bytesBeforeTiming = 0;
    bool grouping = false;
    int groupingPercent = 0;
    std::uint64_t version = 0;  // changes with every report
};

// All a finished scan hands to the window.
struct ScanRun {
    ScanResult result;
    // Found on the worker from the whole result, before protected groups are dropped, as
    // vevizodav-scan --folders finds them.
    std::vector<FolderGroup> folderGroups;
    // What the walk found in each folder, kept only beside folder groups: removing a folder
    // needs its empty files and sub-folders.
    FolderCensus census;
    std::vector<std::string> skipped;  // "path: reason", in the order the walk met them
    std::int64_t foldersMissing = 0;
    ScanOutcome outcome = ScanOutcome::Complete;
    bool onlyProtected = false;           // the scan's setting: only groups with a protected copy
    std::vector<std::string> catalogues;  // files to match the scanned ones against
    std::exception_ptr failure;
};

class ScanController final : public QObject {
    Q_OBJECT
public:
    explicit ScanController(QObject* parent = nullptr);
    // A scan still running is stopped and waited for.
    ~ScanController() override;
    ScanController(const ScanController&) = delete;
    ScanController& operator=(const ScanController&) = delete;

    // The scan works on copies: settings changed meanwhile apply to the next scan. `lists`
    // may hold records already read; `run.result` is where the groups go.
    void Start(std::vector<std::string> folders, ScanSettings settings, CandidateLists lists,
               ScanRun run);
    void Cancel();
    bool Running() const { return worker_.joinable(); }
    // The progress as the last Progressed signal found it.
    const ScanProgress& Shown() const { return shown_; }
    // After Finished: all the scan found.
    ScanRun TakeRun();

    // Tests' hooks: called on the window thread while the worker waits for them.
    std::function<void(const std::string&)> fileShownHook;
    std::function<void(const CompareProgress&)> comparingShownHook;

signals:
    // Now and then while the scan runs, when its progress changed.
    void Progressed();
    // On the window thread, once the scan's thread is done.
    void Finished();

private:
    friend class WorkerReports;
    void Work();
    void Finish();
    // Runs `work` on the window thread and waits for it; its failure is thrown here.
    void OnWindowThread(const std::function<void()>& work);
    bool Stopped() const;
    template <class Change>
    void Report(Change change) {
        std::lock_guard<std::mutex> lock(mutex_);
        change(progress_);
        ++progress_.version;
    }

    // On the window thread: takes the worker's latest progress for Progressed.
    void Refresh();

    QTimer refreshTimer_;
    ScanProgress shown_;

    // Set at Start, then the worker's alone until it finishes.
    std::vector<std::string> folders_;
    ScanSettings settings_;
    CandidateLists lists_;
    ScanRun run_;
    std::function<void(const std::string&)> fileHook_;
    std::function<void(const CompareProgress&)> comparingHook_;

    mutable std::mutex mutex_;  // guards what follows
    std::condition_variable answered_;
    ScanProgress progress_;
    bool stopped_ = false;
    bool closing_ = false;  // the window is being destroyed
    std::thread worker_;
};

}  // namespace vz
