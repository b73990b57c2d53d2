/*
 * Turns the files of each result given to Write into lines of one format and passes them to Put,
 * which appends to the string or writes to the stream chosen at construction. A stream failure is
 * only remembered on the way; Finish reports it.
 */
#include "results/RowWriter.h"

namespace vz {

RowWriter::RowWriter(RowFormat format, std::FILE* stream, const RegionalFormat& fmt)
    : format_(format), fmt_(fmt), stream_(stream) {
    Start();
}

RowWriter::RowWriter(RowFormat format, std::string& text, const RegionalFormat& fmt)
    : format_(format), fmt_(fmt), text_(&text) {
    Start();
}

void RowWriter::Start() {
    // The header goes out on construction, so a CSV without files still has it.
    if (format_ == RowFormat::Csv) Put(CsvHeaderLine());
}

void RowWriter::Write(const ScanResult& result) {
    for (std::size_t i = 0; i < result.files.size(); ++i) {
        switch (format_) {
            case RowFormat::TabSeparated:
                Put(TabSeparatedLine(result, i, fmt_));
                break;
            case RowFormat::Csv:
                Put(CsvLine(result, i));
                break;
        }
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

}  // namespace vz
