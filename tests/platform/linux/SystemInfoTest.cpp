/*
 * Checks the user name against the owner of a newly written file, and the computer name against
 * Qt's host name.
 */
#include "platform/SystemInfo.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSysInfo>

using namespace vexelto;

namespace {

TEST(SystemInfoTest, UserAndComputerNames)
{
    TempDir dir;
    const QString file = dir.write("mine", "x");
    EXPECT_FALSE(CurrentUserName().isEmpty());
    EXPECT_EQ(CurrentUserName(), QFileInfo(file).owner());
    EXPECT_EQ(CurrentComputerName(), QSysInfo::machineHostName());
}

} // namespace
