#pragma once
// Reading back the CSV that vevizodav-scan --format csv and the window's export write.
#include <cstdio>
#include <string>
#include <vector>

#include "results/ListedFiles.h"

namespace vz {

// The header line without its line break: how a CSV list is told from a tab-separated one.
bool IsCsvHeader(const std::string& line);

// Why a record (its fields, folder and name with their escapes read back) is not a row of the
// list, or "" when it is one.
std::string CsvRowProblem(const std::vector<std::string>& fields);

// Reads the records after the header line into `list`; false with `error` as ReadRemovalList.
bool ReadCsvRows(std::FILE* in, ListedFiles& list, std::string& error);

}  // namespace vz
