// The window tests need a running application object before any widget exists.
#include <gtest/gtest.h>

#include <clocale>

#include "ui/VevizodavApplication.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setlocale(LC_ALL, "");
    testing::InitGoogleTest(&argc, argv);
    vz::VevizodavApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
