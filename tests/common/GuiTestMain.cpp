#include "gui/BackgroundJobs.h"

#include <gtest/gtest.h>

#include <QFont>

#include <QApplication>

// Widget suites get a QApplication; ./test and CTest set
// QT_QPA_PLATFORM=offscreen.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    // The offscreen plugin's "Sans Serif" is not a Windows font: the windows
    // plugin's message font (Tahoma on wine) lays the widgets out as users see them.
    QFont::insertSubstitution(QStringLiteral("Sans Serif"), QStringLiteral("Tahoma"));
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return vexelto::BackgroundJobs::endProgram(RUN_ALL_TESTS());
}
