#pragma once
// A file's stamp by its path.
#include <string>

#include "platform/DirListing.h"

namespace vz {

// The stamp of the regular file at `path`, a link at its end not followed.
bool StatFile(const std::string& path, FileStamp& stamp);

}  // namespace vz
