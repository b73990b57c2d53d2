#include "platform/OpenFileLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace vz {

bool RaiseOpenFileLimit(std::uint64_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    const auto target = static_cast<rlim_t>(wanted);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < target) {
        // Not the whole hard limit: the programs started from here inherit the soft one, and
        // some of them step through every descriptor it allows.
        limit.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? target : std::min(limit.rlim_max, target);
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    }
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= target;
}

}  // namespace vz
