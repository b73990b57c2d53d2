/*
 * Runs one catalogue write at a time on a worker thread and hands the result back to the thread
 * this object lives in. Start launches Work, whose observer counts files and relays the stop flag
 * through two atomics shared with the owner. Work ends by queueing a call that joins the thread
 * and emits Finished, so Running stays true until the event loop has delivered it.
 */
#include "ui/CatalogueJob.h"

#include <QMetaObject>
#include <stdexcept>
#include <utility>
#include <vector>

#include "walk/ScanFolder.h"

namespace vz {

class CatalogueJob::Reports final : public ScanObserver {
public:
    explicit Reports(CatalogueJob& job) : job_(job) {}
    void ShowFolder(const std::string&) override {}
    void ShowFile(const std::string&) override { ++job_.filesSeen_; }
    void Skipped(const std::string&, int) override { ++skipped; }
    void Warning(const std::string&) override {}
    void FolderMissing(const std::string&) override { missing = true; }
    void ProcessPendingEvents() override {}
    // Stopping is cooperative: the flag set by the destructor takes effect only when the scan asks
    // here.
    bool ScanRunning() override { return !job_.stopped_; }

    std::size_t skipped = 0;
    bool missing = false;

private:
    CatalogueJob& job_;
};

CatalogueJob::CatalogueJob(QObject* parent) : QObject(parent) {}

CatalogueJob::~CatalogueJob() {
    stopped_ = true;
    if (worker_.joinable()) worker_.join();
}

void CatalogueJob::Start(std::string file, std::string folder, ScanSettings settings) {
    // Assigning over a joinable std::thread would terminate the program, hence the refusal.
    if (Running()) throw std::logic_error("A catalogue is already being written");
    filesSeen_ = 0;
    stopped_ = false;
    worker_ = std::thread([this, file = std::move(file), folder = std::move(folder),
                           settings = std::move(settings)] { Work(file, folder, settings); });
}

void CatalogueJob::Work(const std::string& file, const std::string& folder,
                        const ScanSettings& settings) {
    Reports reports(*this);
    CatalogueCounts counts;
    std::string error;
    bool written = false;
    // An exception leaving the thread function would end the program, so its text becomes the
    // outcome instead.
    try {
        written = WriteCatalogue(file, {folder}, settings, reports, counts, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    QString outcome;
    if (!written) {
        outcome = QStringLiteral("The catalogue was not written: %1").arg(QString::fromUtf8(error));
    } else if (reports.missing) {
        outcome = QStringLiteral("The catalogue was not written: %1 was not found")
                      .arg(QString::fromUtf8(folder));
        written = false;
    } else {
        outcome = QStringLiteral("Catalogue %1 written: %2 files, %3 read")
                      .arg(QString::fromUtf8(file))
                      .arg(counts.files)
                      .arg(counts.read);
        if (reports.skipped > 0) outcome += QStringLiteral(", %1 skipped").arg(reports.skipped);
    }
    // A thread cannot join itself, so the join is queued to this object's thread. It precedes the
    // signal so that a slot may call Start again.
    QMetaObject::invokeMethod(
        this,
        [this, written, outcome] {
            worker_.join();
            emit Finished(written, outcome);
        },
        Qt::QueuedConnection);
}

}  // namespace vz
