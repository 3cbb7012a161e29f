#include <gtest/gtest.h>

#include <QCoreApplication>

// Suites of the widget-free libraries run under a core application object,
// as vexelto-cli does.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
