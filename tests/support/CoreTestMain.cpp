// Scans in tests keep their checksum cache in a folder of their own, never in the user's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TempTree.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const vz::test::TempTree cacheHome;
    ::setenv("XDG_CACHE_HOME", cacheHome.Root().c_str(), 1);
    return RUN_ALL_TESTS();
}
