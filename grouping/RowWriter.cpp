/*
 * Formats each row as tab-separated or CSV text and sends it to a string or a stream; a failed
 * write is remembered until Finish reports it.
 */
#include "grouping/RowWriter.h"

namespace vz {

RowWriter::RowWriter(RowFormat format, std::FILE* stream) : format_(format), stream_(stream) {
    Start();
}

RowWriter::RowWriter(RowFormat format, std::string& text) : format_(format), text_(&text) {
    Start();
}

void RowWriter::Start() {
    if (format_ == RowFormat::Csv) Put(CsvHeaderLine());
}

void RowWriter::Write(const ResultRow& row) {
    switch (format_) {
        case RowFormat::TabSeparated:
            Put(TabSeparatedLine(row));
            return;
        case RowFormat::Csv:
            Put(CsvLine(row, GroupNumberOf(row)));
            return;
    }
}

bool RowWriter::Finish() {
    if (stream_ != nullptr && std::fflush(stream_) != 0) failed_ = true;
    return !failed_;
}

void RowWriter::Put(const std::string& line) {
    if (text_ != nullptr) {
        *text_ += line;
        return;
    }
    if (std::fwrite(line.data(), 1, line.size(), stream_) != line.size()) failed_ = true;
}

// Groups are numbered from 1 in the order they come; rows of one group come together.
int RowWriter::GroupNumberOf(const ResultRow& row) {
    // The zero test lets the first row open group 1 even if its key is empty, as groupKey_ is at
    // first. Keys A, A, B, A give 1, 1, 2, 3.
    if (groupNumber_ == 0 || row.GroupKey != groupKey_) {
        ++groupNumber_;
        groupKey_ = row.GroupKey;
    }
    return groupNumber_;
}

}  // namespace vz
