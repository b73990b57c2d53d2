#pragma once
// The folder groups as vevizodav-scan --folders prints them, one line per folder: group
// number, checked (0/1), relation, bytes, files and path, separated by TAB, the path escaped
// as in the file rows.
#include <cstdio>
#include <string>
#include <vector>

#include "results/FolderGroups.h"

namespace vz {

std::string FolderLine(std::size_t groupNumber, const FolderMember& member);

// False when the lines could not all be written.
bool WriteFolderLines(const std::vector<FolderGroup>& groups, std::FILE* out);

}  // namespace vz
