// vevizodav-scan: the window program's search, headless, printing the result rows. It only
// reads: nothing is ever written to or deleted from the scanned folders.
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cache/ChecksumCache.h"
#include "grouping/RowFormat.h"
#include "grouping/RowWriter.h"
#include "platform/DateTime.h"
#include "search/NoProgress.h"
#include "search/ScanPipeline.h"
#include "walk/CandidateLists.h"
#include "walk/ScanSettings.h"

namespace {

using namespace vz;

constexpr int ExitBadArguments = 2;
constexpr int ExitOutputFailed = 1;  // also: the cache could not be cleared

const char* const UsageText =
    "usage: vevizodav-scan [--no-subdirs] [--size-min KB] [--size-max KB]\n"
    "                      [--date-from DATETIME] [--date-to DATETIME]\n"
    "                      [--format tsv|csv] [--read-all] [--no-cache] FOLDER...\n"
    "       vevizodav-scan --clear-cache [OPTION...] [FOLDER...]\n"
    "DATETIME is local time: YYYY-MM-DD, YYYY-MM-DDTHH:MM:SS or 'YYYY-MM-DD HH:MM:SS'.\n"
    "tsv (the default) prints one line per result row, fields separated by TAB: shade,\n"
    "checked, checksum, size, date, folder, name. In the folder and name a backslash, TAB,\n"
    "newline and carriage return are written as \\\\, \\t, \\n and \\r, other control bytes as\n"
    "\\x and two hex digits; vevizodav-remove reads the lines back. csv prints RFC 4180 CSV\n"
    "in UTF-8: group, checked, size in bytes, modified (ISO 8601), folder, name, exact (0 when\n"
    "a byte that is not UTF-8 was written as U+FFFD, or a quote was put before a folder or\n"
    "name that a spreadsheet would take for a formula).\n"
    "Only files whose size another file shares are read, and only as far as it takes to tell\n"
    "them apart; in each group the file under the folder named first, then the first by path,\n"
    "stays unchecked. --read-all reads every file whole and lists the groups in the order of\n"
    "the original program.\n"
    "Checksums are kept in $XDG_CACHE_HOME/vevizodav/ (~/.cache/vevizodav/ by default), each\n"
    "with the file's device, inode, size, and modification and change times; a rescan reads\n"
    "only files whose stamp changed. --no-cache neither uses nor fills it; --clear-cache\n"
    "empties it first (alone, it only empties it).\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ToolArguments {
    ScanSettings settings;
    std::vector<std::string> folders;
    bool helpOnly = false;
    bool versionOnly = false;
    RowFormat format = RowFormat::TabSeparated;
    bool useCache = true;
    bool clearCache = false;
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
        if (arg == "--read-all") {
            args.settings.ReadAll = true;
            continue;
        }
        if (arg == "--no-cache") {
            args.useCache = false;
            continue;
        }
        if (arg == "--clear-cache") {
            args.clearCache = true;
            continue;
        }
        if (k + 1 >= argc) throw UsageError(arg + " needs a value");
        const std::string value = argv[++k];
        if (arg == "--format") {
            if (value != "tsv" && value != "csv")
                throw UsageError("--format needs tsv or csv, not '" + value + "'");
            args.format = value == "csv" ? RowFormat::Csv : RowFormat::TabSeparated;
        } else if (arg == "--size-min") {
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
    if (args.folders.empty() && !args.clearCache) throw UsageError("no folder to scan");
    return args;
}

// Quiet but for the warnings; each row is written the moment it is grouped.
class ToolOutput : public NoProgress {
public:
    explicit ToolOutput(RowWriter& writer) : writer_(writer) {}

    void FolderMissing(const std::string& path) override {
        std::fprintf(stderr, "vevizodav-scan: warning: no folder '%s', skipped\n",
                     EscapeListField(path).c_str());
    }
    void Skipped(const std::string& path, int error) override {
        std::fprintf(stderr, "vevizodav-scan: warning: cannot read '%s': %s, skipped\n",
                     EscapeListField(path).c_str(), SkipReasonText(error).c_str());
    }
    void Warning(const std::string& text) override {
        std::fprintf(stderr, "vevizodav-scan: warning: %s\n", EscapeListField(text).c_str());
    }
    void AddRow(ResultRow row) override { writer_.Write(row); }

private:
    RowWriter& writer_;
};

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    ToolArguments args;
    try {
        args = ParseArguments(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "vevizodav-scan: %s\n%s", EscapeListField(e.what()).c_str(),
                     UsageText);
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

    std::string error;
    if (args.clearCache && !ClearChecksumCache(DefaultCacheFolder(), error)) {
        std::fprintf(stderr, "vevizodav-scan: cannot clear the checksum cache: %s\n",
                     error.c_str());
        return ExitOutputFailed;
    }
    if (args.folders.empty()) return 0;

    RowWriter writer(args.format, stdout);
    ToolOutput output(writer);
    CandidateLists lists;
    std::optional<ChecksumCache> cache;
    if (args.useCache) cache.emplace(DefaultCacheFolder());
    ScanPipeline pipeline(args.settings, UserRegionalFormat(), output, output);
    pipeline.UseCache(cache ? &*cache : nullptr);
    pipeline.Run(args.folders, lists);
    if (!writer.Finish()) {
        std::perror("vevizodav-scan: writing the result rows");
        return ExitOutputFailed;
    }
    return 0;
}
