// vevizodav-scan: the window program's search, headless, printing the result rows. It only
// reads: nothing is ever written to or deleted from the scanned folders.
#include <charconv>
#include <clocale>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/DirListing.h"
#include "search/CandidateLists.h"
#include "search/ListDuplicates.h"
#include "search/ScanFolder.h"
#include "search/ScanSettings.h"

namespace {

using namespace vz;

constexpr int ExitBadArguments = 2;
constexpr int ExitOutputFailed = 1;

const char* const UsageText =
    "usage: vevizodav-scan [--no-subdirs] [--size-min KB] [--size-max KB]\n"
    "                      [--date-from DATETIME] [--date-to DATETIME] FOLDER...\n"
    "DATETIME is local time: YYYY-MM-DD, YYYY-MM-DDTHH:MM:SS or 'YYYY-MM-DD HH:MM:SS'.\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ToolArguments {
    ScanSettings settings;
    std::vector<std::string> folders;
    bool helpOnly = false;
    bool versionOnly = false;
};

std::int32_t ParseKilobytes(const std::string& option, const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        throw UsageError(option + " needs a whole number of kilobytes, not '" + text + "'");
    }
    return value;
}

DateTimeValue ParseDateTimeArgument(const std::string& option, const std::string& text) {
    const std::optional<DateTimeValue> value = ParseIsoDateTime(text);
    if (!value) {
        throw UsageError(option + " needs YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS, not '" + text + "'");
    }
    return *value;
}

ToolArguments ParseArguments(int argc, char** argv) {
    ToolArguments args;
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            args.folders.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help") {
            args.helpOnly = true;
            return args;
        }
        if (arg == "--version") {
            args.versionOnly = true;
            return args;
        }
        if (arg == "--no-subdirs") {
            args.settings.SubDir = false;
            continue;
        }
        if (k + 1 >= argc) throw UsageError(arg + " needs a value");
        const std::string value = argv[++k];
        if (arg == "--size-min") {
            args.settings.FileSize = true;
            args.settings.SizeMin = ParseKilobytes(arg, value);
        } else if (arg == "--size-max") {
            args.settings.FileSize = true;
            args.settings.SizeMax = ParseKilobytes(arg, value);
        } else if (arg == "--date-from") {
            args.settings.FileDate = true;
            args.settings.DateFrom = ParseDateTimeArgument(arg, value);
        } else if (arg == "--date-to") {
            args.settings.FileDate = true;
            args.settings.DateTo = ParseDateTimeArgument(arg, value);
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
    if (args.folders.empty()) throw UsageError("no folder to scan");
    return args;
}

class QuietScan : public ScanObserver {
public:
    void ShowFolder(const std::string&) override {}
    void ShowFile(const std::string&) override {}
    void ProcessPendingEvents() override {}
    bool ScanRunning() override { return true; }
};

// Collects every row into one buffer, written out at once.
class RowPrinter : public GroupingObserver {
public:
    void AddRow(ResultRow row) override {
        out_ += row.ImageIndex == 0 ? '0' : '1';
        out_ += '\t';
        out_ += row.Checked ? '1' : '0';
        for (const std::string* field :
             {&row.CrcText, &row.SizeText, &row.DateText, &row.FolderName, &row.FileName}) {
            out_ += '\t';
            out_ += *field;
        }
        out_ += '\n';
    }
    void SetProgressVisible(bool) override {}
    void SetProgress(int) override {}

    bool WriteTo(std::FILE* stream) const {
        const bool written = std::fwrite(out_.data(), 1, out_.size(), stream) == out_.size();
        return std::fflush(stream) == 0 && written;
    }

private:
    std::string out_;
};

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    ToolArguments args;
    try {
        args = ParseArguments(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "vevizodav-scan: %s\n%s", e.what(), UsageText);
        return ExitBadArguments;
    }
    if (args.helpOnly) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    if (args.versionOnly) {
        std::puts("vevizodav-scan " VZ_VERSION);
        return 0;
    }

    CandidateLists lists;
    QuietScan quiet;
    FolderWalker walker(args.settings, lists, quiet);
    for (const std::string& folder : args.folders) {
        if (!FolderExists(folder)) {
            std::fprintf(stderr, "vevizodav-scan: warning: no folder '%s', skipped\n",
                         folder.c_str());
            continue;
        }
        walker.ScanFolder(folder);
    }

    RowPrinter printer;
    ListDuplicates(lists, printer, UserRegionalFormat());
    if (!printer.WriteTo(stdout)) {
        std::perror("vevizodav-scan: writing the result rows");
        return ExitOutputFailed;
    }
    return 0;
}
