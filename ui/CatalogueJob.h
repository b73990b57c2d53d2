#pragma once
// Writes a catalogue on a thread of its own: reading every file of a drive takes as long as
// the drive does, and the window answers meanwhile. The outcome comes back through the
// window's event loop.
#include <QObject>
#include <QString>
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

#include "catalog/CatalogueWriter.h"
#include "walk/ScanSettings.h"

namespace vz {

class CatalogueJob final : public QObject {
    Q_OBJECT
public:
    explicit CatalogueJob(QObject* parent = nullptr);
    // A job still running is stopped and waited for.
    ~CatalogueJob() override;
    CatalogueJob(const CatalogueJob&) = delete;
    CatalogueJob& operator=(const CatalogueJob&) = delete;

    void Start(std::string file, std::string folder, ScanSettings settings);
    bool Running() const { return worker_.joinable(); }
    // The files met so far.
    std::size_t FilesSeen() const { return filesSeen_; }

signals:
    // On the window thread, once the writing thread is done: what the status bar says.
    void Finished(bool written, const QString& outcome);

private:
    class Reports;
    void Work(const std::string& file, const std::string& folder, const ScanSettings& settings);

    std::atomic<std::size_t> filesSeen_{0};
    std::atomic<bool> stopped_{false};
    std::thread worker_;
};

}  // namespace vz
