#pragma once
// The soft limit of open files: commonly 1024, below what a walk to the deepest folder holds.
#include <cstdint>

namespace vz {

// Raises the soft limit to `wanted`, or to the hard limit when that is lower; never lowers it.
// False when it stays below `wanted`.
bool RaiseOpenFileLimit(std::uint64_t wanted);

}  // namespace vz
