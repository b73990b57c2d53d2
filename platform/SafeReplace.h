#pragma once
// Whole small files read in one go and replaced so that a reader never finds them half
// written: a failure at any point leaves the old file whole.
#include <sys/stat.h>

#include <string>

namespace vz {

enum class WholeFileRead { Ok, Missing, Failed };

// Only a regular file is read: a FIFO or a device in its place must not block or feed the
// program. `st` receives the file's status as it was opened.
WholeFileRead ReadWholeFile(const std::string& path, std::string& content, struct stat& st);

// The bytes go to a temporary file in the same folder, which then takes the path in one
// rename. `keepFrom`, the status of the file replaced, passes its owner and permission bits
// on; without it the new file gets the usual 0666 less the umask. `error`, when given,
// receives what went wrong.
bool ReplaceFileContents(const std::string& path, const std::string& bytes,
                         const struct stat* keepFrom, std::string* error = nullptr);
// Keeps the owner and permission bits of the regular file at the path, if there is one. A
// link at the path is replaced, not followed.
bool ReplaceFileContents(const std::string& path, const std::string& bytes,
                         std::string* error = nullptr);

}  // namespace vz
