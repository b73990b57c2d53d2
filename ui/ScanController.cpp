#include "ui/ScanController.h"

#include <QMetaObject>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "cache/ChecksumCache.h"
#include "catalog/CatalogueCopies.h"
#include "catalog/CatalogueDuplicates.h"
#include "platform/FreeMemory.h"
#include "results/Protection.h"
#include "results/ReferenceGroups.h"
#include "walk/ScanFolder.h"

namespace vz {

namespace {

// Often enough to look alive, seldom enough that painting costs the scan nothing.
constexpr int kRefreshIntervalMs = 200;

// All opened before anything is scanned: a catalogue that cannot be read stops the scan.
std::vector<MatchingCatalogue> OpenCatalogues(const std::vector<std::string>& files) {
    std::vector<MatchingCatalogue> catalogues;
    for (const std::string& file : files) {
        catalogues.emplace_back();
        std::string error;
        if (!catalogues.back().Open(file, error))
            throw std::runtime_error("The catalogue cannot be read: " + error);
    }
    return catalogues;
}

// As the headless scan does: the marks beside protected copies are set before the catalogue
// copies join, which then count as the copy that stays.
void MatchCatalogues(std::vector<MatchingCatalogue>& catalogues, const CandidateLists& lists,
                     ScanRun& run, ScanObserver& observer) {
    DropProtectedGroups(run.result);
    if (run.onlyProtected) KeepOnlyProtectedGroups(run.result);
    CheckBesideProtectedCopies(run.result);
    AddCatalogueCopies(catalogues, lists, run.result, observer, run.onlyProtected);
}

// No folder, only catalogue rows: what the catalogued drives hold twice, nothing to act on.
void CataloguesAlone(std::vector<MatchingCatalogue>& catalogues, ScanRun& run) {
    std::string error;
    if (!FindCatalogueDuplicates(catalogues, run.result, error))
        throw std::runtime_error("The catalogue cannot be read: " + error);
}

}  // namespace

// The worker's side: every report is noted for the window, which reads it when it refreshes.
class WorkerReports final : public ScanObserver, public GroupingObserver {
public:
    explicit WorkerReports(ScanController& scan) : scan_(scan) {}

    void ShowFolder(const std::string& path) override {
        scan_.Report([&](ScanProgress& progress) {
            progress.folder = path;
            ++progress.folders;
        });
    }

    void ShowFile(const std::string& name) override {
        scan_.Report([&](ScanProgress& progress) {
            progress.file = name;
            ++progress.files;
        });
        if (scan_.fileHook_) scan_.OnWindowThread([&] { scan_.fileHook_(name); });
    }

    void Skipped(const std::string& path, int error) override {
        scan_.run_.skipped.push_back(path + ": " + SkipReasonText(error));
    }
    // Listed with the files skipped: the scan went on without it.
    void Warning(const std::string& text) override { scan_.run_.skipped.push_back(text); }

    void FolderMissing(const std::string& path) override {
        scan_.run_.skipped.push_back(path + ": listed folder not found");
        ++scan_.run_.foldersMissing;
    }

    // Each stage of comparing (the ends of large files, then whole files) counts its own
    // files and bytes, so the rate is timed afresh when a new stage begins.
    void ShowComparing(const CompareProgress& shown) override {
        scan_.Report([&](ScanProgress& progress) {
            const CompareProgress& last = progress.compare;
            if (!progress.comparing || shown.files != last.files ||
                shown.bytesTotal != last.bytesTotal || shown.bytesDone < last.bytesDone) {
                progress.stageStart = std::chrono::steady_clock::now();
                progress.bytesBeforeTiming = shown.bytesDone;
            }
            progress.comparing = true;
            progress.compare = shown;
        });
        if (scan_.comparingHook_) scan_.OnWindowThread([&] { scan_.comparingHook_(shown); });
    }

    void ProcessPendingEvents() override {}
    bool ScanRunning() override { return !scan_.Stopped(); }

    void SetProgressVisible(bool visible) override {
        scan_.Report([&](ScanProgress& progress) {
            progress.grouping = visible;
            progress.groupingPercent = 0;
        });
    }
    void SetProgress(int percent) override {
        scan_.Report([&](ScanProgress& progress) { progress.groupingPercent = percent; });
    }

private:
    ScanController& scan_;
};

ScanController::ScanController(QObject* parent) : QObject(parent) {
    connect(&refreshTimer_, &QTimer::timeout, this, &ScanController::Refresh);
}

ScanRun ScanController::TakeRun() {
    return std::exchange(run_, ScanRun{});
}

ScanController::~ScanController() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = closing_ = true;
    }
    answered_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void ScanController::Start(std::vector<std::string> folders, ScanSettings settings,
                           CandidateLists lists, ScanRun run) {
    if (Running()) throw std::logic_error("A scan is already running");
    folders_ = std::move(folders);
    settings_ = std::move(settings);
    lists_ = std::move(lists);
    run_ = std::move(run);
    fileHook_ = fileShownHook;
    comparingHook_ = comparingShownHook;
    progress_ = ScanProgress{};
    shown_ = ScanProgress{};
    stopped_ = false;
    refreshTimer_.start(kRefreshIntervalMs);
    worker_ = std::thread([this] { Work(); });
}

void ScanController::Cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    answered_.notify_all();
}

bool ScanController::Stopped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

// The cache is opened here too: its first look at the disk can take long.
void ScanController::Work() {
    try {
        WorkerReports reports(*this);
        std::optional<ChecksumCache> cache;
        if (settings_.UseCache) cache.emplace(DefaultCacheFolder());
        std::vector<MatchingCatalogue> catalogues = OpenCatalogues(run_.catalogues);
        ScanPipeline pipeline(settings_, reports, reports);
        pipeline.UseCache(cache ? &*cache : nullptr);
        // Catalogues are matched against every listed file, so their records must stay; else
        // each record goes as its group's rows are made, as vevizodav-scan's do.
        if (catalogues.empty()) pipeline.GiveBackRecords();
        FolderCensus census;
        lists_.census = &census;
        run_.outcome = pipeline.Run(folders_, lists_, run_.result);
        lists_.census = nullptr;
        // A walk cut short leaves folders half counted: none of them can be proven whole.
        if (run_.outcome == ScanOutcome::Complete)
            run_.folderGroups =
                FindFolderGroups(run_.result, census, PrioritiesFromSaved(settings_.KeepOrder),
                                 WalkedFolderPaths(folders_));
        if (!run_.folderGroups.empty()) run_.census = std::move(census);
        if (folders_.empty() && !catalogues.empty())
            CataloguesAlone(catalogues, run_);
        else if (!catalogues.empty() && run_.outcome == ScanOutcome::Complete && !Stopped())
            MatchCatalogues(catalogues, lists_, run_, reports);
    } catch (...) {
        run_.failure = std::current_exception();
    }
    // The rows hold all that removal and the views need; the records were as large again.
    lists_.Clear();
    GiveBackFreeMemory();
    QMetaObject::invokeMethod(
        this, [this] { Finish(); }, Qt::QueuedConnection);
}

void ScanController::Finish() {
    worker_.join();
    refreshTimer_.stop();
    emit Finished();
}

void ScanController::OnWindowThread(const std::function<void()>& work) {
    struct Call {
        bool done = false;
        std::exception_ptr failure;
    };
    auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(
        this,
        [this, call, &work] {
            Refresh();  // the hook sees the window as the user would at this point
            try {
                work();
            } catch (...) {
                call->failure = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                call->done = true;
            }
            answered_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(mutex_);
    // The window going takes the posted call with it, unanswered.
    answered_.wait(lock, [&] { return call->done || closing_; });
    if (call->failure) std::rethrow_exception(call->failure);
}

void ScanController::Refresh() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (progress_.version == shown_.version) return;
        shown_ = progress_;
    }
    emit Progressed();
}

}  // namespace vz
