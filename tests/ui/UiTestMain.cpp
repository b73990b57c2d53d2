// The window tests need a running application object before any widget exists.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <clocale>

#include "ui/VevizodavApplication.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setlocale(LC_ALL, "");
    testing::InitGoogleTest(&argc, argv);
    // Scans keep their checksum cache in a folder of their own, never in the user's.
    const QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.path().toUtf8());
    // Nor are their clean-ups journaled in the user's state folder.
    const QTemporaryDir stateHome;
    qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());
    vz::VevizodavApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
