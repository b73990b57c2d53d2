/*
 * Stamps a path through lstat; on false the caller's stamp keeps its old value.
 */
#include "platform/FileStamps.h"

#include <sys/stat.h>

namespace vz {

bool StatFile(const std::string& path, FileStamp& stamp) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp = StampOf(st);
    return true;
}

}  // namespace vz
