#include "cli/FolderLines.h"

#include "results/RowFormat.h"

namespace vz {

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
            written = std::fwrite(line.data(), 1, line.size(), out) == line.size() && written;
        }
    return std::fflush(out) == 0 && written;
}

}  // namespace vz
