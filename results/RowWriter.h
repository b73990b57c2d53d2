#pragma once
// Writes a scan result in one format, to a stream or a string. The tool's output, the removal
// command's list and the window's export all go through it.
#include <cstdio>
#include <string>

#include "platform/DateTime.h"
#include "results/RowFormat.h"
#include "results/ScanResult.h"

namespace vz {

class RowWriter {
public:
    // `fmt` is how sizes and dates are written in the tab-separated form.
    RowWriter(RowFormat format, std::FILE* stream, const RegionalFormat& fmt = {});
    RowWriter(RowFormat format, std::string& text, const RegionalFormat& fmt = {});
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void Write(const ScanResult& result);  // every file, group by group
    // Flushes the stream; false when any write since the start failed (errno tells why).
    bool Finish();

private:
    void Start();
    void Put(const std::string& line);

    RowFormat format_;
    RegionalFormat fmt_;
    std::FILE* stream_ = nullptr;
    std::string* text_ = nullptr;
    bool failed_ = false;
};

}  // namespace vz
