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

// The lines read back, the checked column maybe edited. False, with the line and what is
// wrong with it in `error`, when a line is not a folder line as written here (a file row
// among them too), or its group does not begin with its kept folder: then nothing is acted on.
bool ReadFolderLines(std::FILE* in, std::vector<FolderGroup>& groups, std::string& error);

}  // namespace vz
