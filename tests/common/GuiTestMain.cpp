#include "gui/BackgroundJobs.h"

#include <gtest/gtest.h>

#include <QApplication>

// Widget suites get a QApplication; ./test and CTest set
// QT_QPA_PLATFORM=offscreen.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return vexelto::BackgroundJobs::endProgram(RUN_ALL_TESTS());
}
