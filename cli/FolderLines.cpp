/*
 * Turns folder groups into text lines and back, one folder a line, the groups told apart by their
 * number. Writing numbers them from 1 in order. Reading parses each line by itself, then holds it
 * against the number of the line before to build the groups again. It stops at the first wrong
 * line, and the groups read up to there stay in the caller's vector, so they count only when the
 * result is true.
 */
#include "cli/FolderLines.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "results/RowFormat.h"

namespace vz {

namespace {

// Takes the text only when all of it is the number: "12x" stops from_chars after the 12, so `at`
// is not the end, and a number too large for the type comes back with an error.
template <typename Number>
bool ReadNumber(std::string_view text, Number& number) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, number);
    return !text.empty() && error == std::errc() && at == end;
}

std::optional<FolderRelation> RelationOf(std::string_view word) {
    // Compares with the words FolderLine writes, so that reading and writing share one spelling.
    for (const FolderRelation relation :
         {FolderRelation::Kept, FolderRelation::Copy, FolderRelation::Inside})
        if (word == RelationWord(relation)) return relation;
    return std::nullopt;
}

// Empty when `line` is a folder line; its group number and folder then.
std::string ParseFolderLine(std::string_view line, std::size_t& group, FolderMember& member) {
    if (line.find('\0') != std::string_view::npos || line.find('\r') != std::string_view::npos)
        return "a NUL byte or a carriage return";
    const std::vector<std::string_view> fields = SplitAtTabs(line);
    if (fields.size() != 6)
        return "not a folder line (six fields) as vevizodav-scan --folders writes";
    const std::optional<FolderRelation> relation = RelationOf(fields[2]);
    // Group 0 has to be refused: ReadFolderLines starts with lastGroup at 0, so a first line with
    // that number would open no group to put its folder in.
    if (!ReadNumber(fields[0], group) || group == 0 || (fields[1] != "0" && fields[1] != "1") ||
        !relation || !ReadNumber(fields[3], member.bytes) || !ReadNumber(fields[4], member.files))
        return "not a folder line as vevizodav-scan --folders writes";
    // The path is tested after unescaping, so that a NUL byte written as an escape is found too;
    // the test at the top sees raw bytes only.
    std::optional<std::string> path = UnescapeListField(fields[5]);
    if (!path || path->empty() || path->front() != '/' || path->back() != '/' ||
        path->find('\0') != std::string::npos)
        return "its folder is not an absolute path ending with '/'";
    member.path = std::move(*path);
    member.checked = fields[1] == "1";
    member.relation = *relation;
    return "";
}

}  // namespace

std::string FolderLine(std::size_t groupNumber, const FolderMember& member) {
    std::string line = std::to_string(groupNumber);
    line += member.checked ? "\t1\t" : "\t0\t";
    line += RelationWord(member.relation);
    line += '\t' + std::to_string(member.bytes) + '\t' + std::to_string(member.files) + '\t';
    line += EscapeListField(member.path);
    line += '\n';
    return line;
}

bool WriteFolderLines(const std::vector<FolderGroup>& groups, std::FILE* out) {
    bool written = true;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (const FolderMember& member : groups[g].members) {
            const std::string line = FolderLine(g + 1, member);
            // The write stands before `written`, so the lines after a failed one are still tried
            // while the failure is remembered.
            written = std::fwrite(line.data(), 1, line.size(), out) == line.size() && written;
        }
    return std::fflush(out) == 0 && written;
}

}  // namespace vz

namespace vz {

bool ReadFolderLines(std::FILE* in, std::vector<FolderGroup>& groups, std::string& error) {
    // getline allocates this buffer and enlarges it as needed for all the lines; both ways out
    // below must free it.
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t lastGroup = 0;
    long number = 0;
    for (ssize_t got; (got = ::getline(&buffer, &capacity, in)) >= 0;) {
        ++number;
        std::string_view line(buffer, static_cast<std::size_t>(got));
        // The last line may lack its newline, so that is taken off only where there is one.
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        std::size_t group = 0;
        FolderMember member;
        std::string wrong = ParseFolderLine(line, group, member);
        // Numbers may skip but not fall: 1, 1, 3 gives two groups, while 1, 2, 1 is refused at its
        // third line.
        if (wrong.empty() && group < lastGroup) wrong = "its group number goes back";
        const bool opens = group != lastGroup;
        // A new number must come with the kept folder and a repeated one without it. So
        // members.front() is the kept folder in each group read here, which the removal relies on.
        if (wrong.empty() && opens != (member.relation == FolderRelation::Kept))
            wrong = opens ? "its group does not begin with the folder that stays (kept)"
                          : "a second kept folder in its group";
        if (!wrong.empty()) {
            std::free(buffer);
            error = "line " + std::to_string(number) + ": " + wrong;
            return false;
        }
        if (opens) groups.emplace_back();
        groups.back().members.push_back(std::move(member));
        lastGroup = group;
    }
    std::free(buffer);
    // getline returns -1 at the end of the input and on a read error alike; ferror tells the two
    // apart.
    if (std::ferror(in)) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace vz
