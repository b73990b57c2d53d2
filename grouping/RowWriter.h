#pragma once
// Writes result rows as they come, in one format, to a stream or a string. The tool's output,
// the removal command's list and the window's export all go through it.
#include <cstdio>
#include <string>

#include "grouping/ListDuplicates.h"
#include "grouping/RowFormat.h"

namespace vz {

class RowWriter {
public:
    RowWriter(RowFormat format, std::FILE* stream);
    RowWriter(RowFormat format, std::string& text);
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void Write(const ResultRow& row);
    // Flushes the stream; false when any write since the start failed (errno tells why).
    bool Finish();

private:
    void Start();
    void Put(const std::string& line);
    int GroupNumberOf(const ResultRow& row);

    RowFormat format_;
    std::FILE* stream_ = nullptr;
    std::string* text_ = nullptr;
    bool failed_ = false;
    int groupNumber_ = 0;
    std::string groupKey_;
};

}  // namespace vz
