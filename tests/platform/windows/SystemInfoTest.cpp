/*
 * Checks that the user name, computer name and Windows folder that the platform layer reports
 * match the USERNAME, COMPUTERNAME and SystemRoot variables, with letter case ignored.
 */
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace vexelto;

namespace {

TEST(SystemInfoTest, UserComputerAndWindowsFolder)
{
    EXPECT_FALSE(CurrentUserName().isEmpty());
    EXPECT_EQ(CurrentUserName().compare(qEnvironmentVariable("USERNAME"), Qt::CaseInsensitive), 0)
        << CurrentUserName().toStdString();
    EXPECT_EQ(CurrentComputerName().compare(qEnvironmentVariable("COMPUTERNAME"), Qt::CaseInsensitive), 0)
        << CurrentComputerName().toStdString();
    // toNativeSeparators turns any forward slashes in SystemRoot into backslashes, so the
    // separator style is not compared.
    EXPECT_EQ(SystemFolder().compare(QDir::toNativeSeparators(qEnvironmentVariable("SystemRoot")),
                                     Qt::CaseInsensitive),
              0)
        << SystemFolder().toStdString();
}

} // namespace
