#include "app/VexeltoApplication.h"

#include <gtest/gtest.h>

// This suite runs under the program's own application object, so its event
// dispatch boundary is the one under test.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vexelto::VexeltoApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
