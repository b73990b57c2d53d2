// vevizodav-remove: removes the checked rows of a list vevizodav-scan printed, each only after
// an unchecked copy of its group is read and found to be the same, byte for byte.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/Arguments.h"
#include "cli/ComparisonReport.h"
#include "cli/FolderRemover.h"
#include "cli/OutcomeLines.h"
#include "cli/ProtectArgument.h"
#include "platform/DirListing.h"
#include "platform/OpenFileLimit.h"
#include "removal/CheckedCopies.h"
#include "removal/CleanupJournal.h"
#include "removal/EmptyFolders.h"
#include "removal/JournalRecord.h"
#include "removal/ListedRemoval.h"
#include "removal/PlannedRemoval.h"
#include "removal/UndoCleanup.h"
#include "results/CopyOrder.h"
#include "results/KeepPriorities.h"
#include "results/RemovalList.h"
#include "results/RowFormat.h"
#include "walk/ScanFolder.h"

namespace {

using namespace vz;

// Also the status when standard output cannot be flushed, since the user then lacks part of the
// report.
constexpr int ExitSomeKept = 1;
constexpr int ExitBadInput = 2;

// Written with fputs or through %s, not used as a format itself, so a percent sign may stand in
// it. A backslash the user is to see is written twice here. The text goes to standard output for
// --help and to standard error after a wrong argument.
const char* const UsageText =
    "usage: vevizodav-remove [--trash | --link hard [--any-owner] | --link clone]\n"
    "                        [--keep RULE[,RULE]...] [--dry-run] [--protect DIR]...\n"
    "                        [--trust-catalog] [--prune-empty] [--keep-journals DAYS]\n"
    "                        [--verbose] [LIST]\n"
    "       vevizodav-remove --folders [--trash | --link hard|clone] [--dry-run]\n"
    "                        [--protect DIR]... [LIST]\n"
    "       vevizodav-remove --undo [ID] [--keep-journals DAYS] | --history\n"
    "Reads the rows vevizodav-scan printed, from LIST or standard input ('-'), and removes\n"
    "the files whose checked column is 1. In its tab-separated rows a group is a run of rows\n"
    "with one shade and one checksum. A CSV list, as vevizodav-scan --format csv or the\n"
    "window's Export List writes it, is read too: its group column gives the groups; a file\n"
    "whose size or modification time is no longer the listed one, or whose path the list\n"
    "could not write exactly, is kept and not relied on as a copy.\n"
    "A checked file goes only when an unchecked copy of its group is still there and holds\n"
    "the same bytes, the path reaches it without a symbolic link, and it is a regular file\n"
    "with a write permission bit. A group whose every row is checked is left whole.\n"
    "In the folder and name columns (of either form) \\\\, \\t, \\n and \\r stand for a\n"
    "backslash, TAB, newline and carriage return, and \\x with two hex digits for any other\n"
    "byte, as vevizodav-scan writes them; the paths this command prints are written so too.\n"
    "  --trash    move the files to the trash instead of deleting them\n"
    "  --link hard|clone\n"
    "             keep every path: put a hard link to the unchecked copy in the checked\n"
    "             file's place (it then has that copy's owner, permissions, ACL, extended\n"
    "             attributes and times), or a clone sharing its blocks (btrfs, XFS; the\n"
    "             checked file's owner, permissions, times, ACL and extended attributes\n"
    "             stay); the same checks as a removal come first. A hard link is made only\n"
    "             where both files have one owner, group, permission bits and ACL, and\n"
    "             never for a set-user-ID or set-group-ID file; otherwise the checked file\n"
    "             is kept with the reason (owned by another user, other permissions, ...)\n"
    "  --any-owner\n"
    "             with --link hard: link files of other owners, groups, permissions or\n"
    "             ACL too (the path then grants what the copy grants); still never a\n"
    "             set-user-ID or set-group-ID file\n"
    "  --keep first|oldest|newest|shortest-path\n"
    "             mark every group anew before acting: the first row, the oldest or newest\n"
    "             file, or the shortest path stays unchecked, the others are checked\n"
    "             (a protected copy is kept before any other)\n"
    "  --keep RULE[,RULE]...\n"
    "             the same, the first copy by these rules staying: folder-order (the list's\n"
    "             order of the rows), not-hidden (in no folder starting with '.'),\n"
    "             no-copy-mark (a name without copy, (1), ~, .bak, .orig), oldest, newest,\n"
    "             shortest-path, shallowest (fewest folders deep), prefer:TEXT, avoid:TEXT\n"
    "             (the path holds TEXT, which has no comma), path; a protected copy comes\n"
    "             first and the full path in byte order always last\n"
    "  --protect DIR\n"
    "             never remove or link over a file under the folder DIR, whatever the list\n"
    "             marks; such a file is kept with its reason, and stays a copy the others\n"
    "             may be compared with (may be given again; DIR must be a folder). The\n"
    "             folder itself is protected, whatever path a row reaches it by (\"//\",\n"
    "             \"/./\", a bind mount of it): every folder on a file's way is looked at\n"
    "             as the removal reaches it\n"
    "  --trust-catalog\n"
    "             a checked file whose only copies that stay are a catalogue's (rows\n"
    "             vevizodav-scan --against printed) is otherwise kept with the reason\n"
    "             \"its other copy is on LABEL, not here to compare\"; with this it is\n"
    "             moved to the trash (never deleted for good, never linked), the copy\n"
    "             having been matched by SHA-256 only, not compared byte for byte\n"
    "  --prune-empty\n"
    "             after a removal or a move to the trash, remove each folder that held a\n"
    "             removed file and is now empty (not even a hidden file), then its parents\n"
    "             while they are empty, but never the deepest folder the group's copies\n"
    "             share nor one above it, and never a protected folder or one under it;\n"
    "             prints \"removed folder\" (\"would remove folder\") and the path. Each\n"
    "             is journaled, and --undo makes it again\n"
    "  --folders  LIST holds the lines vevizodav-scan --folders printed: each folder whose\n"
    "             checked column is 1 goes, its files one by one, each only once found byte\n"
    "             for byte the same as its copy under the group's kept folder (at the same\n"
    "             relative path when there is one), as a checked file does; then the\n"
    "             folders it left empty, itself last (\"removed folder\"). The folders are\n"
    "             walked again first (hidden ones too, nothing filtered): a checked folder\n"
    "             that now holds other files or bytes than its line says, is no folder or\n"
    "             a symbolic link now, is protected, or holds or lies in the kept folder, is\n"
    "             kept whole; a file with no copy proven stays, and so does its folder\n"
    "             (\"kept folder\", the path and why). A line that is not a folder line\n"
    "             refuses the whole list. --link replaces each file and leaves the folders\n"
    "  --dry-run  check everything, change nothing\n"
    "  --undo [ID]\n"
    "             put back the files of the last clean-up, or of clean-up ID: a trashed\n"
    "             file is moved back, a deleted or hard-linked one is copied back from the\n"
    "             copy that stays once that copy is found to hold the same bytes still, a\n"
    "             cloned one gets its permissions, owner and times back. A path taken\n"
    "             again meanwhile, or whose copy changed, is left as it is, with the reason\n"
    "  --history  list the clean-ups, newest first: ID, when, what, how many files and\n"
    "             bytes, undone or not. Each clean-up is journaled before a file is\n"
    "             touched, in $XDG_STATE_HOME/vevizodav (~/.local/state/vevizodav); a\n"
    "             journal older than 90 days is pruned\n"
    "  --keep-journals DAYS\n"
    "             prune the journals older than DAYS days (1 to 36500) instead, when this\n"
    "             clean-up or undo starts its own; an older clean-up can no longer be undone\n"
    "  --verbose  say on standard error which files are compared, and how far a long\n"
    "             comparison has come (on a terminal a long one shows its progress anyway)\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "Prints one line per checked row: removed, trashed, linked, cloned, would remove (trash,\n"
    "link, clone), or kept with the reason, then the path. Exit status: 0 when every checked\n"
    "file went (or now shares its copy), 1 when any stayed as it was,\n"
    "2 when an argument or a line of the list is wrong (then nothing is removed): a line\n"
    "must be a row as vevizodav-scan writes it, without a NUL byte or a carriage return.\n"
    "A row whose path is longer than PATH_MAX, or a line longer than any row, is left alone\n"
    "(in no group), its line named on standard error; the status is then 1.\n"
    "Groups are worked through folder by folder.\n";

// What the command line asks for. The option handlers fill it through references, so it must stay
// in place while the arguments are read. Afterwards main puts in pointers to its own locals
// (progress, journal, pruning, ops), which have to live until the last group is done.
struct ToolArguments {
    ActRequest request;  // its act set once every argument is read
    // Kept apart from request.act, so that --trash beside --link can be noticed once all the
    // arguments are read.
    bool trash = false;
    std::optional<CopyAct> link;
    // At most one of `keep` and `priorities` is set: ParseKeep clears the other, so the last
    // --keep on the command line counts.
    std::optional<KeepRule> keep;
    std::optional<KeepPriorities> priorities;
    std::vector<FolderIdentity> protectedFolders;
    std::string list = "-";
    bool verbose = false;
    bool trustCatalogue = false;
    bool helpOnly = false;
    bool versionOnly = false;
    bool undo = false;
    std::string undoId;  // empty: the last clean-up
    bool history = false;
    bool pruneEmpty = false;
    bool folders = false;
    int keepJournalDays = JournalDaysKept;
    // The file-system calls of the whole run: the folders reached stay held, so that the files
    // of one folder are reached through one descriptor. The act's own walk to each file
    // refuses the protected folders too.
    LinkOps* ops = nullptr;
};

// A wrong command line, worded for the user. Handlers may throw it from within ReadArguments: it
// is no ArgumentError, so it passes the catch in ReadToolArguments and ends in ParseArguments.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

UsageError Unexpected(const std::string& argument) {
    return UsageError("unexpected argument '" + argument + "'");
}

// All the faults of --keep end with the same words, which tell the user that no row was marked.
UsageError KeepFault(const std::string& error) {
    return UsageError("--keep: " + error + "; nothing marked");
}

// Handed to LinkOps::HoldFolders in main. Folders held take up descriptors, so a larger number has
// to fit within the open-file limit of the process.
constexpr std::size_t FoldersHeld = 128;

// "first" as before; any other word is a list of keep priorities.
void ParseKeep(const std::string& value, ToolArguments& args) {
    if (value == "first") {
        args.keep = KeepRule::First;
        args.priorities.reset();
        return;
    }
    // Parsed into a local first, so that a refused value throws before `args` is changed.
    KeepPriorities priorities;
    std::string error;
    if (!ParseKeepPriorities(value, priorities, error)) throw KeepFault(error);
    args.priorities = std::move(priorities);
    args.keep.reset();
}

// Length and digits are tested before stoi, so it can neither throw nor overflow. Text that fails
// them counts as 0 and is refused by the range test: "", "-5" and "100000" end so, "40000" is
// refused as too large, and "00090" gives 90.
int ParseDays(const std::string& text) {
    const bool digits = !text.empty() && text.size() <= 5 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    const int days = digits ? std::stoi(text) : 0;
    if (days < 1 || days > 36500)
        throw UsageError("--keep-journals needs a whole number of days from 1 to 36500");
    return days;
}

// Each option's handler writes into `args`.
std::vector<Option> ToolOptions(ToolArguments& args) {
    // Makes a handler that holds a reference to the flag, not a copy of it, so the table must not
    // outlive `args`.
    const auto set = [](bool& flag) { return [&flag](const std::string&) { flag = true; }; };
    // No entry sets `once` or `endsReading`. A repeated option is therefore applied again, and the
    // arguments after --help are checked like the others.
    return {
        {{"--help"}, OptionValue::None, set(args.helpOnly)},
        {{"--version"}, OptionValue::None, set(args.versionOnly)},
        {{"--trash"}, OptionValue::None, set(args.trash)},
        {{"--link"},
         OptionValue::Required,
         [&args](const std::string& value) {
             // The fault names the option, not the value, and so reads the same as a --link with
             // no value after it.
             if (value != "hard" && value != "clone") throw Unexpected("--link");
             args.link = value == "hard" ? CopyAct::HardLink : CopyAct::Reflink;
         }},
        {{"--keep"},
         OptionValue::Required,
         [&args](const std::string& value) { ParseKeep(value, args); }},
        {{"--protect"},
         OptionValue::Required,
         [&args](const std::string& value) {
             ProtectArgument folder;
             // The folder is looked up while the arguments are read, so a wrong one ends the run
             // before the list is opened.
             if (const std::string error = ReadProtectArgument(value, folder); !error.empty())
                 throw UsageError(error);
             // Added to those given before. Only the identity is kept, as protection goes by the
             // folder itself and not by the path typed.
             args.protectedFolders.push_back(folder.folder);
         }},
        {{"--any-owner"}, OptionValue::None, set(args.request.anyOwner)},
        {{"--dry-run"}, OptionValue::None, set(args.request.dryRun)},
        {{"--folders"}, OptionValue::None, set(args.folders)},
        {{"--prune-empty"}, OptionValue::None, set(args.pruneEmpty)},
        {{"--keep-journals"},
         OptionValue::Required,
         [&args](const std::string& value) { args.keepJournalDays = ParseDays(value); }},
        {{"--trust-catalog"}, OptionValue::None, set(args.trustCatalogue)},
        {{"--verbose"}, OptionValue::None, set(args.verbose)},
        {{"--undo"},
         OptionValue::Optional,
         [&args](const std::string& id) {
             // The flag is needed beside the id, because an empty id is a request too.
             args.undo = true;
             args.undoId = id;
         }},
        {{"--history"}, OptionValue::None, set(args.history)},
    };
}

void ReadToolArguments(int argc, char** argv, ToolArguments& args) {
    // The two flags are `single` and `dashesEnd`: a second LIST is refused, and "--" is an unknown
    // option here.
    const Operands list{[&args](const std::string& path) { args.list = path; }, true, false};
    try {
        // The range leaves out argv[0], the program's name, so it needs argc to be at least 1.
        ReadArguments({argv + 1, argv + argc}, ToolOptions(args), list);
    } catch (const ArgumentError& e) {
        // Two options get a message of their own when their value is missing; any other fault of
        // shape is worded as an unexpected argument.
        if (e.fault == ArgumentFault::MissingValue && e.argument == "--keep")
            throw KeepFault("--keep needs a RULE");
        if (e.fault == ArgumentFault::MissingValue && e.argument == "--keep-journals")
            throw UsageError("--keep-journals needs a whole number of days from 1 to 36500");
        throw Unexpected(e.argument);
    }
    // The options are held against each other only now that all are read, so their order on the
    // command line does not matter.
    if (args.link && args.trash) throw UsageError("--link and --trash exclude each other");
    // An empty optional is unequal to any value, so this refuses --any-owner without --link as
    // well as with --link clone.
    if (args.request.anyOwner && args.link != CopyAct::HardLink)
        throw UsageError("--any-owner needs --link hard");
    if (args.folders && (args.keep || args.priorities || args.trustCatalogue))
        throw UsageError("--folders takes no --keep nor --trust-catalog");
    // Set last, when --link and --trash are known not to stand together; with neither, the files
    // are deleted.
    args.request.act = args.link ? *args.link : args.trash ? CopyAct::Trash : CopyAct::Remove;
}

// When it returns false the message and the usage text are already printed, and the caller has
// only to give the exit status.
bool ParseArguments(int argc, char** argv, ToolArguments& args) {
    try {
        ReadToolArguments(argc, argv, args);
    } catch (const UsageError& e) {
        // The message may quote an argument as typed, so it is escaped to keep control characters
        // in it from breaking the line.
        std::fprintf(stderr, "vevizodav-remove: %s\n%s", EscapeListField(e.what()).c_str(),
                     UsageText);
        return false;
    }
    return true;
}

using Group = std::vector<GroupMember>;

// Prints each checked row's outcome; true when every one went, or now shares its unchecked
// copy (or would).
bool PrintGroup(const Group& group, const std::vector<ActResult>& results, CopyAct act) {
    bool allWent = true;
    // results[k] belongs to group[k], so both must have the same length and order.
    for (std::size_t k = 0; k < group.size(); ++k) {
        const ActResult& result = results[k];
        // Unchecked rows get no line and do not touch the status. They must be passed over before
        // Verb, which has no word for them.
        if (result.outcome == ActOutcome::NotChecked) continue;
        const bool kept = result.outcome == ActOutcome::Kept;
        PrintOutcome(Verb(act, result.outcome), group[k].path, kept ? &result.reason : nullptr);
        allWent = allWent && !kept;
    }
    return allWent;
}

bool ActOnGroups(const std::vector<Group>& groups, const ActRequest& request,
                 const ToolArguments& args) {
    // Lets GroupBatch::Flush be called with nothing gathered.
    if (groups.empty()) return true;
    // Qualified to mean the library's function, not this one of the same name. args.ops must be
    // set by now; the same object is passed for both of the last parameters.
    const std::vector<std::vector<ActResult>> results =
        vz::ActOnGroups(groups, request, *args.ops, *args.ops);
    bool allWent = true;
    // PrintGroup stands before `&&`, so each group is printed even after one in which a file was
    // kept.
    for (std::size_t g = 0; g < groups.size(); ++g)
        allWent = PrintGroup(groups[g], results[g], request.act) && allWent;
    if (request.pruning != nullptr) {
        for (const std::string& folder : request.pruning->pruned)
            PrintOutcome(request.dryRun ? "would remove folder" : "removed folder", folder,
                         nullptr);
        // The record is shared by all the calls of a run; without this the next batch would print
        // the same folders again.
        request.pruning->pruned.clear();
    }
    return allWent;
}

bool ActOnGroup(const Group& group, const ActRequest& request, const ToolArguments& args) {
    return ActOnGroups({group}, request, args);
}

// Groups acted on together: their journal lines are synced once a batch. A pruning run takes
// them one by one, each group's emptied folders printed right after its files.
class GroupBatch {
public:
    explicit GroupBatch(const ToolArguments& args) : args_(args) {}
    // Counts all the members of a group, checked or not, and never splits one: after 4000 files a
    // group of 100 makes 4100 and the batch is acted on. True from a group that is merely stored
    // says nothing of its outcome yet; that comes with the Add or Flush that acts on it.
    bool Add(Group group) {
        files_ += group.size();
        groups_.push_back(std::move(group));
        return files_ >= BatchFiles || args_.pruneEmpty ? Flush() : true;
    }
    // Must be called once more after the last Add, or the groups still gathered are not acted on
    // at all.
    bool Flush() {
        const bool allWent = ActOnGroups(groups_, args_.request, args_);
        groups_.clear();
        files_ = 0;
        return allWent;
    }

private:
    static constexpr std::size_t BatchFiles = 4096;
    // A reference, so the batch sees what `args` holds at the time it acts; `args` must outlive
    // the batch.
    const ToolArguments& args_;
    std::vector<Group> groups_;
    std::size_t files_ = 0;
};

// The drive label of the catalogue's copies in each file's group, by the file's path.
using CatalogueDrives = std::unordered_map<std::string, std::string>;

CatalogueDrives DrivesOfCatalogueCopies(const ListedFiles& list) {
    CatalogueDrives drives;
    // Each catalogue row gives its drive to all the files of its group, the range from begin up to
    // but without end. The files are entered by path, since a path is what ActOnPlannedGroup has
    // at hand to look up.
    for (const CatalogueCopyRow& copy : list.catalogueCopies) {
        const ResultGroup& group = list.result.groups[copy.group];
        for (std::uint32_t i = group.begin; i < group.end; ++i)
            drives.emplace(list.result.Path(i), copy.drive);
    }
    return drives;
}

// A group whose only copies that stay are on a drive not here: matched by SHA-256 alone, so
// they go to the trash, and only when the user trusts the catalogue.
bool ActBesideCatalogue(const Group& group, const std::string& drive, const ToolArguments& args) {
    // With --link the group is kept even when the catalogue is trusted, as there is no copy here
    // to link to.
    if (args.trustCatalogue && !args.link) {
        // A copy of the request, so that the two changes below hold for this group and not for
        // those after it.
        ActRequest request = args.request;
        // Takes the place of a plain removal too: with no bytes compared, the files must stay
        // recoverable.
        request.act = CopyAct::Trash;
        // Every copy in such a group is checked, a case that is otherwise left whole.
        request.allowEveryCopy = true;
        return ActOnGroup(group, request, args);
    }
    const std::string reason = "its other copy is on " + drive + ", not here to compare";
    // Only the checked files were to go, so only they get a line; the false below makes the exit
    // status 1.
    for (const GroupMember& member : group)
        if (member.checked) PrintOutcome("kept", member.path, &reason);
    return false;
}

bool ActOnPlannedGroup(const ScanResult& result, const PlannedGroup& planned,
                       const CatalogueDrives& drives, const ToolArguments& args,
                       GroupBatch& batch) {
    Group group = MembersOf(result, planned, false);
    // Any other group has an unchecked copy here to compare with, so the catalogue does not matter
    // to it. A group with every copy checked and no drive on record goes on to the batch like the
    // rest.
    if (planned.EveryCopyChecked()) {
        for (const GroupMember& member : group) {
            const auto drive = drives.find(member.path);
            if (drive == drives.end()) continue;
            // The groups gathered so far are acted on first, so that the lines come out in the
            // order of the groups. Their result is put by before this group is acted on, so that
            // neither hides the other or stops it.
            const bool before = batch.Flush();
            return ActBesideCatalogue(group, drive->second, args) && before;
        }
    }
    return batch.Add(std::move(group));
}

int ShowHistory() {
    for (const JournalRecord& record : ListJournals(JournalFolder()))
        std::fputs((HistoryLine(record) + '\n').c_str(), stdout);
    // The lines may sit in the buffer until here, so a full disk or a closed pipe shows only in
    // this flush.
    return std::fflush(stdout) == 0 ? 0 : ExitSomeKept;
}

int Undo(const std::string& id, int keepJournalDays) {
    const std::string folder = JournalFolder();
    const std::vector<JournalRecord> records = ListJournals(folder);
    const JournalRecord* record = ChooseCleanup(records, id);
    // An empty id and one that was not found need different words: the first means there is
    // nothing to undo.
    if (record == nullptr) {
        std::fprintf(stderr, "vevizodav-remove: %s\n",
                     id.empty()
                         ? "no clean-up is left to undo"
                         : ("no clean-up " + EscapeListField(id) + " in " + EscapeListField(folder))
                               .c_str());
        return ExitBadInput;
    }
    // A journal that could not be read properly and the journal of an earlier undo are both turned
    // down before anything is put back.
    if (!record->error.empty() || record->what == "undo") {
        std::fprintf(stderr, "vevizodav-remove: %s: %s; nothing put back\n",
                     EscapeListField(record->path).c_str(),
                     record->error.empty() ? "an undo, not a clean-up"
                                           : EscapeListField(record->error).c_str());
        return ExitBadInput;
    }
    // Lines of the journal that were refused are named, and the undo goes on with the others; at
    // the end they still make the status 1.
    for (const std::string& refused : record->refusedLines)
        std::fprintf(stderr, "vevizodav-remove: %s: %s; refused\n",
                     EscapeListField(record->path).c_str(), EscapeListField(refused).c_str());
    CleanupJournal journal;
    // The undo keeps a journal of its own. It is opened only after the record is found and
    // accepted, so an undo turned down above starts none.
    if (journal.Open(folder, "undo", keepJournalDays) != 0) {
        std::fprintf(stderr, "vevizodav-remove: %s; nothing put back\n",
                     EscapeListField(journal.Error()).c_str());
        return ExitBadInput;
    }
    const UndoReport report = UndoCleanup(*record, journal);
    for (const auto& [path, why] : report.left) PrintOutcome("left", path, &why);
    // Said only when there is something to say, while the line with the number of files is printed
    // even for zero.
    if (report.foldersBack > 0) std::printf("%ld folders made again\n", report.foldersBack);
    std::printf("%ld files back, %zu left as they are\n", report.restored, report.left.size());
    if (std::fflush(stdout) != 0) return ExitSomeKept;
    return report.left.empty() && record->refusedLines.empty() ? 0 : ExitSomeKept;
}

}  // namespace

int main(int argc, char** argv) {
    // Takes the locale from the environment; it also decides the decimal mark in the seconds
    // ComparisonReport prints.
    std::setlocale(LC_ALL, "");
    // Done first, before this run opens a list, a journal or a folder.
    RaiseOpenFileLimit(OpenFilesForAWalk);
    ToolArguments args;
    if (!ParseArguments(argc, argv, args)) return ExitBadInput;
    // Help and version come after the whole command line was found to be right, and before any
    // list is opened, so they do not wait on standard input.
    if (args.helpOnly) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    if (args.versionOnly) {
        std::puts("vevizodav-remove " VZ_VERSION);
        return 0;
    }
    // History goes before undo when both are given. Neither reads a list, so a LIST named beside
    // them is not opened.
    if (args.history) return ShowHistory();
    if (args.undo) return Undo(args.undoId, args.keepJournalDays);
    std::FILE* in = args.list == "-" ? stdin : std::fopen(args.list.c_str(), "r");
    if (in == nullptr) {
        std::fprintf(stderr, "vevizodav-remove: %s: %s\n", EscapeListField(args.list).c_str(),
                     std::strerror(errno));
        return ExitBadInput;
    }
    // The folder form makes its own journal, LinkOps and pruning record, so it leaves before those
    // below are made.
    if (args.folders) {
        const int status = RemoveCheckedFolders(in, args.list, args.request, args.protectedFolders);
        if (in != stdin) std::fclose(in);
        return status;
    }
    ListedFiles list;
    std::string error;
    const bool read = ReadRemovalList(in, list, error);
    // Closed before the result is looked at, so that both ways on from here leave no file open;
    // standard input is not ours to close.
    if (in != stdin) std::fclose(in);
    if (!read) {
        std::fprintf(stderr, "vevizodav-remove: %s: %s; nothing removed\n",
                     EscapeListField(args.list).c_str(), error.c_str());
        return ExitBadInput;
    }
    // Made while the groups are still as they were read; the steps below work on the same list.
    const CatalogueDrives drives = DrivesOfCatalogueCopies(list);
    // The live line is asked for only when standard error is a terminal, as its control characters
    // would litter a file.
    ComparisonReport report(stderr, args.verbose, ::isatty(STDERR_FILENO) == 1);
    args.request.progress = &report;
    // A row left alone was not dealt with, so it alone is enough for status 1.
    bool allWent = list.leftAlone.empty();
    for (const LeftAloneRow& row : list.leftAlone)
        std::fprintf(stderr, "vevizodav-remove: %s: line %ld left alone: %s\n",
                     EscapeListField(args.list).c_str(), row.line, row.reason.c_str());
    std::vector<LeftOut> kept =
        LeaveOutUnvouched(list, args.keep.has_value() || args.priorities.has_value());
    // Joined to the files left out above, so that one loop prints both kinds.
    for (LeftOut& file : KeepProtected(list, args.protectedFolders))
        kept.push_back(std::move(file));
    for (const LeftOut& file : kept) {
        // A file that was not checked was not to go, so keeping it is no news and leaves the
        // status as it is.
        if (!file.checked) continue;
        const std::string line =
            "kept\t" + EscapeListField(file.path) + '\t' + EscapeListField(file.reason) + '\n';
        std::fputs(line.c_str(), stdout);
        allWent = false;
    }
    CleanupJournal journal;
    if (!args.request.dryRun) {
        // Opened before the first file is acted on: without a journal the run could not be undone,
        // so a failure ends it here. Lines for files kept for other reasons may have been printed
        // by then.
        if (journal.Open(JournalFolder(), ActWord(args.request.act), args.keepJournalDays) != 0) {
            std::fprintf(stderr, "vevizodav-remove: %s; nothing removed\n",
                         EscapeListField(journal.Error()).c_str());
            return ExitBadInput;
        }
        args.request.journal = &journal;
    }
    FolderPruning pruning;
    args.request.pruneEmptyFolders = args.pruneEmpty;
    // Set with or without --prune-empty; pruneEmptyFolders is what asks for the pruning, the
    // record only takes the result.
    args.request.pruning = &pruning;
    // At most one of these two runs. The marks have to be in place before PlanRemoval reads the
    // groups below.
    if (args.keep) ApplyKeepRule(list.result, *args.keep);
    if (args.priorities) KeepByPriorities(list.result, *args.priorities, {});
    LinkOps ops;
    // Protection and holding are set up before any group is acted on, because this one object
    // serves the whole run.
    ops.Protect(args.protectedFolders);
    ops.HoldFolders(FoldersHeld);
    // The batch reaches the file system through this pointer, so it must be set before the first
    // group is added.
    args.ops = &ops;
    GroupBatch batch(args);
    for (const PlannedGroup& planned : PlanRemoval(list.result))
        allWent = ActOnPlannedGroup(list.result, planned, drives, args, batch) && allWent;
    // Acts on the last, partly filled batch; its result counts like that of the others.
    allWent = batch.Flush() && allWent;
    // Comes after the last act. In a dry run the journal was not opened, and the call is made all
    // the same.
    journal.DiscardWhenEmpty();
    // When the outcome lines could not all be written the status is 1, even if every file went.
    if (std::fflush(stdout) != 0) return ExitSomeKept;
    return allWent ? 0 : ExitSomeKept;
}
