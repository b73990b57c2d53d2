// vevizodav-scan: the window program's search, headless, printing the result rows. It only
// reads: nothing is ever written to or deleted from the scanned folders.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cache/ChecksumCache.h"
#include "catalog/CatalogueCopies.h"
#include "catalog/CatalogueWriter.h"
#include "cli/FolderLines.h"
#include "cli/ProtectArgument.h"
#include "platform/DateTime.h"
#include "platform/DirListing.h"
#include "platform/OpenFileLimit.h"
#include "results/FolderGroups.h"
#include "results/KeepPriorities.h"
#include "results/Protection.h"
#include "results/ReferenceGroups.h"
#include "results/RowFormat.h"
#include "results/RowWriter.h"
#include "search/FiltersText.h"
#include "search/NoProgress.h"
#include "search/ScanPipeline.h"
#include "walk/CandidateLists.h"
#include "walk/ScanFolder.h"
#include "walk/ScanSettings.h"

namespace {

using namespace vz;

// Returned only before a scan begins, when the arguments are refused or a catalogue given to
// --against does not open.
constexpr int ExitBadArguments = 2;
constexpr int ExitIncomplete = 1;  // a folder missing, the rows unwritten, the cache not cleared

// One literal, printed as data through fputs or %s and never as a format string. Backslashes are
// doubled for the compiler, so the source's \\t shows as \t in the help. The exit statuses listed
// at its end have to stay in step with the two constants above and with what main returns.
const char* const UsageText =
    "usage: vevizodav-scan [--no-subdirs] [--size-min KB] [--size-max KB]\n"
    "                      [--date-from DATETIME] [--date-to DATETIME]\n"
    "                      [--exclude PATTERN]... [--hidden] [--protect DIR]...\n"
    "                      [--only-protected] [--keep RULE[,RULE]...]\n"
    "                      [--format tsv|csv | --folders] [--read-all] [--no-cache]\n"
    "                      [--against CATALOGUE]... FOLDER...\n"
    "       vevizodav-scan --catalog CATALOGUE [filter OPTION...] FOLDER...\n"
    "       vevizodav-scan --clear-cache [OPTION...] [FOLDER...]\n"
    "       vevizodav-scan -h | --help | --version\n"
    "DATETIME is local time: YYYY-MM-DD, YYYY-MM-DDTHH:MM:SS or 'YYYY-MM-DD HH:MM:SS'; a\n"
    "--date-to without a time takes in that whole day. KB is a whole number of kilobytes of\n"
    "1000 bytes; the lower bound may not lie above the upper one.\n"
    "--exclude leaves out every file and sub-folder whose name matches the glob PATTERN\n"
    "(*, ? and [...]); a PATTERN with a '/' names a folder (from the current one when not\n"
    "absolute), left out with all it holds. Sub-folders whose name begins with '.' are left\n"
    "out unless --hidden is given. Symbolic links, second hard links to a file already found,\n"
    "empty files, FIFOs, sockets and devices, and files that change while they are read are\n"
    "never listed. When a filter is on, it is said on stderr before the scan. A FOLDER whose\n"
    "name begins with '-' goes after --.\n"
    "--protect makes DIR and all under it a protected folder: its files are never printed as\n"
    "checked, every other copy of a group with a protected copy is, and a group whose every\n"
    "copy is protected is not printed. The folder itself is protected, whatever path reaches\n"
    "it (a bind mount of it too). A DIR that is not a folder, or cannot be looked at, is\n"
    "refused.\n"
    "--only-protected prints only the groups in which a protected folder holds a copy.\n"
    "tsv (the default) prints one line per result row, fields separated by TAB: shade,\n"
    "checked, checksum, size, date, folder, name. In the folder and name a backslash, TAB,\n"
    "newline and carriage return are written as \\\\, \\t, \\n and \\r, other control bytes as\n"
    "\\x and two hex digits; vevizodav-remove reads the lines back. csv prints RFC 4180 CSV\n"
    "in UTF-8: group, checked, size in bytes, modified (ISO 8601), folder, name, exact (0 when\n"
    "a byte that is not UTF-8 was written as U+FFFD, or a quote was put before a folder or\n"
    "name that a spreadsheet would take for a formula); folder and name are escaped as in\n"
    "the tsv lines, but TAB and newline stay raw inside the quotes.\n"
    "Only files whose size another file shares are read, and only as far as it takes to tell\n"
    "them apart. In each group a protected copy comes first, then the copies under the folder\n"
    "named first, then those in no folder starting with '.' below it, then names without a\n"
    "copy mark (copy, (1), ~, .bak, .orig), then by full path in byte order; the first stays\n"
    "unchecked. --keep puts its RULEs in place of that order, a protected copy still first\n"
    "and path always last: folder-order, not-hidden, no-copy-mark, oldest, newest,\n"
    "shortest-path, shallowest (fewest folders deep), prefer:TEXT and avoid:TEXT (the path\n"
    "holds TEXT, which has no comma), path. --read-all reads every file whole and lists the\n"
    "groups and their files in the order earlier versions gave (it takes no --keep).\n"
    "Checksums are kept in $XDG_CACHE_HOME/vevizodav/ (~/.cache/vevizodav/ by default), each\n"
    "with the file's device, inode, size, and modification and change times; a rescan reads\n"
    "only files whose stamp changed. --no-cache neither uses nor fills it; --clear-cache\n"
    "empties it first (alone, it only empties it).\n"
    "--folders prints the folder groups in place of the file rows, one line per folder,\n"
    "fields separated by TAB: group, checked, relation (kept, copy or inside), bytes, files,\n"
    "folder (escaped as in the rows), the groups by space they free, largest first. A folder\n"
    "is a copy of another when both hold the same files at the same relative paths with the\n"
    "same contents, sub-folders included; it is inside another when every file under it has\n"
    "a copy somewhere under the other, whatever the names and layout. Only the topmost such\n"
    "folders are listed. A folder holding a file the scan did not list (filtered, excluded,\n"
    "hidden, unreadable, a second hard link), a symbolic link or a FIFO is neither; an empty\n"
    "file is a copy of an empty file of the same name. The folder that stays is chosen as\n"
    "for files; one that is protected, holds a protected file, or holds or lies in a folder\n"
    "that stays is never checked.\n"
    "--catalog writes the file CATALOGUE (SQLite), or brings it up to date: for each file under\n"
    "each FOLDER (with the filters), its path relative to the FOLDER, size, modification time\n"
    "and SHA-256, with the label of the FOLDER's drive (its file system's label or UUID, else\n"
    "the FOLDER's path) and the time; only files whose size or modification time changed are\n"
    "read again. It prints no rows, only a count on stderr.\n"
    "--against reads CATALOGUE (may be given again): each scanned file whose size it holds is\n"
    "read whole and matched by SHA-256. Its group then lists the catalogue's copies first,\n"
    "unchecked, with LABEL:/original/folder/ in the folder column and an eighth field\n"
    "'catalogue', and every local copy that is not protected checked; vevizodav-remove never\n"
    "acts on such a row. A missing, damaged or newer catalogue is refused. Tab-separated\n"
    "rows only.\n"
    "Exit status:\n"
    "  0  every listed folder was scanned and the rows were printed (also when none)\n"
    "  1  a listed folder was missing or not a folder (the rows of the others are printed),\n"
    "     the rows could not be written, the checksum cache could not be cleared, or the\n"
    "     catalogue could not be written\n"
    "  2  wrong arguments, or a catalogue given to --against could not be read; nothing was\n"
    "     scanned\n";

// Thrown by the argument helpers below and caught in main around ParseArguments alone, so a helper
// that throws it must run inside that call. The message becomes the first line on stderr, followed
// by the usage text.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the command line asked for, filled in by ParseArguments. The filters live in settings,
// which the scan and the catalogue writer both take; the remaining fields steer main itself.
struct ToolArguments {
    ScanSettings settings;
    std::vector<std::string> folders;
    std::vector<ProtectArgument> protectedFolders;
    bool helpOnly = false;
    bool versionOnly = false;
    RowFormat format = RowFormat::TabSeparated;
    bool useCache = true;
    bool clearCache = false;
    // Notes that --keep appeared at all, because the clashes with --read-all and --catalog depend
    // on the option and not on the order it produced.
    bool keepGiven = false;
    // The default format equals an explicit --format tsv, so the format field alone cannot tell
    // the two apart. --folders refuses both spellings and needs this flag to see the first.
    bool formatGiven = false;
    bool folderGroups = false;
    std::string catalogue;             // to write
    std::vector<std::string> against;  // to match
};

// Both size options come through here. The whole text must be one decimal number that fits 32
// signed bits, and zero passes.
std::int32_t ParseKilobytes(const std::string& option, const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so comparing stop with end catches
    // trailing text: "12k" yields 12 but stops at the k and is refused. 2147483648 is refused
    // through the out-of-range error, and a leading space or plus sign is no number to from_chars
    // either.
    if (text.empty() || error != std::errc() || stop != end) {
        throw UsageError(option + " needs a whole number of kilobytes, not '" + text + "'");
    }
    // from_chars accepts a minus sign for a signed type, so "-5" gets this far and is turned down
    // here with its own message.
    if (value < 0) throw UsageError(option + " needs 0 or more kilobytes, not '" + text + "'");
    return value;
}

// A date alone is a whole day: from its first second, or to its last, as in the window.
DateTimeValue ParseDateTimeArgument(const std::string& option, const std::string& text,
                                    bool upperBound) {
    const std::optional<DateTimeValue> value = ParseIsoDateTime(text);
    if (!value) {
        throw UsageError(option + " needs YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS, not '" + text + "'");
    }
    // 0 or less would silently mean no bound at all.
    if (*value <= 0)
        throw UsageError(option + " needs a date after 1899-12-30, not '" + text + "'");
    // Only a T or a space can introduce a time, so their absence marks a bare date. As an upper
    // bound 2024-05-01 is moved to the end of that day, while 2024-05-01T00:00:00 stays at
    // midnight exactly.
    const bool dateOnly = text.find_first_of("T ") == std::string::npos;
    return upperBound && dateOnly ? EndOfDay(*value) : *value;
}

// A name glob, or with a '/' a folder, made absolute against the current folder.
void AddExclusion(ScanSettings& settings, const std::string& pattern) {
    if (pattern.empty()) throw UsageError("--exclude needs a pattern");
    // The slash alone decides the kind: "build" is matched as a name, "build/" is taken as a
    // folder below the current one.
    if (pattern.find('/') == std::string::npos) {
        // Name patterns are joined into one string with ';' between them, so a pattern holding
        // that character could not be told from two. Folder patterns each have their own entry in
        // a vector and need no such rule.
        if (pattern.find(';') != std::string::npos)
            throw UsageError("--exclude takes one pattern, without ';': '" + pattern + "'");
        // The separator goes in only between patterns: "*.tmp" followed by "*.bak" gives
        // "*.tmp;*.bak", with no empty pattern at the front.
        if (!settings.ExcludedNames.empty()) settings.ExcludedNames += ';';
        settings.ExcludedNames += pattern;
        return;
    }
    if (pattern.front() == '/') {
        settings.ExcludedFolders.push_back(pattern);
        return;
    }
    std::vector<char> cwd(4096);
    // getcwd reports ERANGE when the path does not fit, so the buffer grows from 4096 to 8192 and
    // onwards until it does. Another error, such as the current folder having been deleted, would
    // repeat at any size and ends the loop with a refusal.
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
        if (errno != ERANGE) throw UsageError("--exclude: the current folder cannot be named");
        cwd.resize(cwd.size() * 2);
    }
    // Plain joining, with no "." or ".." resolved: "../old" given in /home/x is stored as
    // "/home/x/../old".
    settings.ExcludedFolders.push_back(std::string(cwd.data()) + '/' + pattern);
}

// Looks at the folder while the arguments are still being read, so a DIR that cannot be protected
// stops the program before a scan starts. An empty error string means success.
ProtectArgument ProtectedFolder(const std::string& folder) {
    ProtectArgument argument;
    if (std::string error = ReadProtectArgument(folder, argument); !error.empty())
        throw UsageError(error);
    return argument;
}

std::vector<std::string> KeepOrderArgument(const std::string& value) {
    KeepPriorities priorities;
    std::string error;
    if (!ParseKeepPriorities(value, priorities, error)) throw UsageError("--keep: " + error);
    return SavedPriorities(priorities);
}

// The window refuses the same.
void RefuseInvertedBounds(const ScanSettings& s) {
    // A bound of 0 counts as not set and is left out of the comparison: 500 with 100 is refused,
    // 500 with 0 passes. Equal bounds pass too.
    if (s.FileSize && s.SizeMin > 0 && s.SizeMax > 0 && s.SizeMin > s.SizeMax)
        throw UsageError("--size-min is larger than --size-max");
    // The same day given for both dates passes, since a bare upper date has already been moved to
    // the end of its day.
    if (s.FileDate && s.DateFrom > 0 && s.DateTo > 0 && s.DateFrom > s.DateTo)
        throw UsageError("--date-from is later than --date-to");
}

// Holds the rules between --catalog, --against and the other options. ParseArguments calls it
// after its loop, when the arguments are complete, so the order in which options were typed makes
// no difference.
void RefuseCatalogueMixes(const ToolArguments& args) {
    if (!args.catalogue.empty() && (!args.against.empty() || args.clearCache || args.keepGiven ||
                                    args.settings.ReadAll || !args.protectedFolders.empty()))
        throw UsageError("--catalog takes only the filters and the folders");
    if (!args.catalogue.empty() && args.folders.empty())
        throw UsageError("--catalog needs a folder");
    // Tests the format itself and not whether one was given, so an explicit --format tsv is
    // accepted beside --against.
    if (!args.against.empty() && args.format == RowFormat::Csv)
        throw UsageError("--against writes tab-separated rows only");
    if (!args.against.empty() && args.folderGroups)
        throw UsageError("--folders takes no --against");
}

// One pass from left to right, then the checks on combinations. Options and folders may be mixed
// freely. A repeated --exclude, --protect or --against adds to the earlier ones, while a repeated
// --keep, --format, --catalog, size or date option replaces the earlier value.
ToolArguments ParseArguments(int argc, char** argv) {
    ToolArguments args;
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        // A folder whose name begins with '-' comes after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            // A lone "-" and an empty argument also end up here as folders, being shorter than two
            // characters.
            args.folders.push_back(arg);
            continue;
        }
        if (arg == "--") {
            // Only the first "--" is swallowed. After it every argument is a folder, a second "--"
            // included.
            optionsEnded = true;
            continue;
        }
        // Returns at once and so skips the checks after the loop, which lets --help work without a
        // folder. A wrong option to its left has already thrown by then. --version behaves the
        // same way.
        if (arg == "--help" || arg == "-h") {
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
        if (arg == "--hidden") {
            args.settings.HiddenFolders = true;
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
        if (arg == "--folders") {
            args.folderGroups = true;
            continue;
        }
        if (arg == "--only-protected") {
            args.settings.OnlyProtected = true;
            continue;
        }
        // Everything from here on takes a value. A new option without one has to be handled above
        // this line, or it would swallow the argument that follows it.
        if (k + 1 >= argc) throw UsageError(arg + " needs a value");
        // The next argument is taken whatever it looks like, so "--exclude --hidden" excludes the
        // name "--hidden". The increment keeps the loop from reading the value again as an option
        // or folder.
        const std::string value = argv[++k];
        if (arg == "--format") {
            if (value != "tsv" && value != "csv")
                throw UsageError("--format needs tsv or csv, not '" + value + "'");
            args.format = value == "csv" ? RowFormat::Csv : RowFormat::TabSeparated;
            args.formatGiven = true;
        } else if (arg == "--size-min") {
            // Either size option turns the size filter on; the bound that was not given keeps its
            // default from ScanSettings. The date options work the same way with FileDate.
            args.settings.FileSize = true;
            args.settings.SizeMin = ParseKilobytes(arg, value);
        } else if (arg == "--size-max") {
            args.settings.FileSize = true;
            args.settings.SizeMax = ParseKilobytes(arg, value);
        } else if (arg == "--date-from") {
            args.settings.FileDate = true;
            args.settings.DateFrom = ParseDateTimeArgument(arg, value, false);
        } else if (arg == "--date-to") {
            args.settings.FileDate = true;
            args.settings.DateTo = ParseDateTimeArgument(arg, value, true);
        } else if (arg == "--exclude") {
            AddExclusion(args.settings, value);
        } else if (arg == "--protect") {
            args.protectedFolders.push_back(ProtectedFolder(value));
        } else if (arg == "--catalog") {
            args.catalogue = value;
        } else if (arg == "--against") {
            args.against.push_back(value);
        } else if (arg == "--keep") {
            args.settings.KeepOrder = KeepOrderArgument(value);
            args.keepGiven = true;
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
    // --clear-cache may stand alone, so it is the one case in which an empty folder list leaves
    // this function without an error, apart from the help and version returns.
    if (args.folders.empty() && !args.clearCache) throw UsageError("no folder to scan");
    if (args.keepGiven && args.settings.ReadAll)
        throw UsageError(
            "--keep and --read-all exclude each other: --read-all keeps the order "
            "earlier versions gave");
    if (args.folderGroups && args.formatGiven)
        throw UsageError("--folders prints its own lines and takes no --format");
    // Has to wait until the loop is done, since the two bounds of a pair may come in either order.
    RefuseInvertedBounds(args.settings);
    RefuseCatalogueMixes(args);
    return args;
}

// Quiet but for the warnings.
class ToolOutput : public NoProgress {
public:
    // The scan goes on with the other folders; the flag set here later turns the exit status into
    // 1. Escaping keeps a path with a newline in it on one warning line.
    void FolderMissing(const std::string& path) override {
        folderMissing = true;
        std::fprintf(stderr, "vevizodav-scan: warning: no folder '%s', skipped\n",
                     EscapeListField(path).c_str());
    }
    // Sets no flag, so an unreadable file is reported on stderr but leaves the exit status at 0.
    void Skipped(const std::string& path, int error) override {
        std::fprintf(stderr, "vevizodav-scan: warning: cannot read '%s': %s, skipped\n",
                     EscapeListField(path).c_str(), SkipReasonText(error).c_str());
    }
    void Warning(const std::string& text) override {
        std::fprintf(stderr, "vevizodav-scan: warning: %s\n", EscapeListField(text).c_str());
    }

    // Read only after the scan or the catalogue writing has finished, to choose between exit
    // status 0 and 1.
    bool folderMissing = false;
};

// Before any group is dropped: a folder is whole only with every one of its files.
int PrintFolderGroups(const ToolArguments& args, const ScanResult& result,
                      const FolderCensus& census, const ToolOutput& output) {
    const std::vector<FolderGroup> groups =
        FindFolderGroups(result, census, PrioritiesFromSaved(args.settings.KeepOrder),
                         WalkedFolderPaths(args.folders));
    // Nothing may come between the failed write and perror, which prints the current errno. A
    // write failure returns 1 whether or not a folder was missing.
    if (!WriteFolderLines(groups, stdout)) {
        std::perror("vevizodav-scan: writing the folder lines");
        return ExitIncomplete;
    }
    return output.folderMissing ? ExitIncomplete : 0;
}

// Runs the whole --catalog job and returns the exit status for main. The output object goes along
// so that missing folders are warned about and remembered as in a normal scan.
int WriteCatalogueOf(const ToolArguments& args, ToolOutput& output) {
    CatalogueCounts counts;
    std::string error;
    if (!WriteCatalogue(args.catalogue, args.folders, args.settings, output, counts, error)) {
        std::fprintf(stderr, "vevizodav-scan: %s\n", EscapeListField(error).c_str());
        return ExitIncomplete;
    }
    // The counts go to stderr, so this mode leaves stdout empty.
    std::fprintf(stderr, "vevizodav-scan: catalogue %s: %zu files, %zu read\n",
                 EscapeListField(args.catalogue).c_str(), counts.files, counts.read);
    return output.folderMissing ? ExitIncomplete : 0;
}

// All opened before anything is scanned.
bool OpenCatalogues(const std::vector<std::string>& files,
                    std::vector<MatchingCatalogue>& catalogues) {
    for (const std::string& file : files) {
        // The entry is created first and opened in place. After a failure the unopened one is
        // still in the vector, so the caller must not use the catalogues when false comes back.
        catalogues.emplace_back();
        std::string error;
        if (!catalogues.back().Open(file, error)) {
            std::fprintf(stderr, "vevizodav-scan: %s; nothing scanned\n",
                         EscapeListField(error).c_str());
            return false;
        }
    }
    // Also reached with no files at all: without --against the vector stays empty, which main
    // later reads as nothing to match.
    return true;
}

}  // namespace

// Settles the arguments, the cache clearing and the catalogues first, since each can end the run
// before a folder is walked. After that one pipeline run fills the result, which is then printed
// either as folder groups or, once groups are dropped and checked, as file rows.
int main(int argc, char** argv) {
    // A C program starts in the "C" locale; this takes up the user's own, which also sets the
    // language of the system's error texts. Number parsing is unaffected, as from_chars ignores
    // the locale.
    std::setlocale(LC_ALL, "");
    RaiseOpenFileLimit(OpenFilesForAWalk);
    ToolArguments args;
    try {
        args = ParseArguments(argc, argv);
    } catch (const UsageError& e) {
        // The message can quote an argument, so it is escaped to stay on one line. The usage text
        // is printed as it is, because its newlines are wanted.
        std::fprintf(stderr, "vevizodav-scan: %s\n%s", EscapeListField(e.what()).c_str(),
                     UsageText);
        return ExitBadArguments;
    }
    if (args.helpOnly) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    if (args.versionOnly) {
        // The two literals are joined at compile time, so VZ_VERSION must be defined as a quoted
        // string.
        std::puts("vevizodav-scan " VZ_VERSION);
        return 0;
    }

    const std::string filters = FiltersText(args.settings);
    if (!filters.empty())
        std::fprintf(stderr, "vevizodav-scan: %s\n", EscapeListField(filters).c_str());
    std::string error;
    // Comes before the cache is opened further down, so a scan in the same run starts from an
    // empty cache and fills it anew. It also happens with --no-cache, and before the catalogues
    // are opened, so a refused catalogue leaves the cache already emptied.
    if (args.clearCache && !ClearChecksumCache(DefaultCacheFolder(), error)) {
        std::fprintf(stderr, "vevizodav-scan: cannot clear the checksum cache: %s\n",
                     error.c_str());
        return ExitIncomplete;
    }
    // Only --clear-cache gets here without a folder, and its work is done.
    if (args.folders.empty()) return 0;

    ToolOutput output;
    // Leaves before protection, cache and rows are set up.
    if (!args.catalogue.empty()) return WriteCatalogueOf(args, output);
    std::vector<MatchingCatalogue> catalogues;
    // Opening them before the scan means a damaged catalogue is reported at once and not after a
    // long read.
    if (!OpenCatalogues(args.against, catalogues)) return ExitBadArguments;
    ScanResult result;
    std::vector<FolderIdentity> protectedFolders;
    for (const ProtectArgument& folder : args.protectedFolders) {
        // The identity is what the result compares against; the path serves only for the message.
        protectedFolders.push_back(folder.folder);
        std::fprintf(stderr, "vevizodav-scan: protected: %s\n",
                     EscapeListField(folder.path).c_str());
    }
    // Must come before the pipeline runs, so that the protected folders are known while the result
    // is filled. The local vector is moved from and not to be used afterwards.
    result.Protect(std::move(protectedFolders));
    FolderCensus census;
    CandidateLists lists;
    // The census is collected only for --folders. It is declared ahead of the lists that point to
    // it and so outlives them.
    if (args.folderGroups) lists.census = &census;
    {
        // Stays empty with --no-cache, so no cache is opened at all. The pipeline holds a bare
        // pointer to it and is declared later in the block, which destroys the pipeline first.
        // Both are gone before any printing starts.
        std::optional<ChecksumCache> cache;
        if (args.useCache) cache.emplace(DefaultCacheFolder());
        ScanPipeline pipeline(args.settings, output, output);
        pipeline.UseCache(cache ? &*cache : nullptr);
        // Catalogues are matched against every listed file, so their records must stay.
        if (catalogues.empty()) pipeline.GiveBackRecords();
        pipeline.Run(args.folders, lists, result);
    }
    if (args.folderGroups) return PrintFolderGroups(args, result, census, output);
    if (catalogues.empty()) lists.Clear();  // the records are needed only to match them
    // Groups are filtered before copies are checked, and the catalogue's copies join last, so the
    // three steps before them see local files only.
    DropProtectedGroups(result);
    if (args.settings.OnlyProtected) KeepOnlyProtectedGroups(result);
    CheckBesideProtectedCopies(result);
    // OnlyProtected is handed on because the filter above has already run and cannot see what this
    // step adds.
    AddCatalogueCopies(catalogues, lists, result, output, args.settings.OnlyProtected);
    // Has an effect only with --against; otherwise the lists were emptied above.
    lists.Clear();
    RowWriter writer(args.format, stdout, UserRegionalFormat());
    writer.Write(result);
    // Output to stdout is buffered, so a full disk may show only when the last of it is flushed.
    // Success is therefore judged here, after all rows are written.
    if (!writer.Finish()) {
        std::perror("vevizodav-scan: writing the result rows");
        return ExitIncomplete;
    }
    // The rows of the folders that were found are already printed; the status still tells a script
    // that the list is not complete.
    return output.folderMissing ? ExitIncomplete : 0;
}
