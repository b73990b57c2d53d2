#pragma once
// What a path says of a copy by its name alone: a name that marks it as a copy of another
// ("x (copy).txt", "Copy of x", "x - Copy", "x_copy", "x (1)", "x~", "x.bak", "x.orig"), and a
// folder people do not see (a name starting with '.') on the way to it.
#include <string>
#include <string_view>

namespace vz {

bool HasCopyMark(std::string_view name);

// Whether a folder between `listedFolder` and the file's name starts with '.'. A path not
// under `listedFolder` (or with none given) is looked at from its root.
bool InHiddenFolder(std::string_view path, std::string_view listedFolder);

}  // namespace vz
