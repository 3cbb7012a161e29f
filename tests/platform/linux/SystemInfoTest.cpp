#include "platform/SystemInfo.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSysInfo>

using namespace vexelto;

namespace {

TEST(SystemInfoTest, EnvironmentExpansionLeavesUnsetNamesAsWritten)
{
    ScopedEnv a("VEXELTO_TEST_A", "alpha");
    ScopedEnv empty("VEXELTO_TEST_EMPTY", "");
    ASSERT_FALSE(qEnvironmentVariableIsSet("VEXELTO_TEST_UNSET"));
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"no names", "no names"},
        {"%VEXELTO_TEST_A%/x", "alpha/x"},
        {"%VEXELTO_TEST_A%%VEXELTO_TEST_A%", "alphaalpha"},
        {"%VEXELTO_TEST_EMPTY%x", "x"},
        {"%VEXELTO_TEST_UNSET%", "%VEXELTO_TEST_UNSET%"},
        // The "%" that closes an unknown name may open the next one.
        {"%VEXELTO_TEST_UNSET%VEXELTO_TEST_A%", "%VEXELTO_TEST_UNSETalpha"},
        {"%vexelto_test_a%", "%vexelto_test_a%"}, // names are case-sensitive here
        {"100%", "100%"},
        {"%%", "%%"},
        {"a%b%", "a%b%"},
        {"%=x%", "%=x%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExpandEnvironmentVariables(c.text), QString(c.expected));
    }
}

TEST(SystemInfoTest, UserAndComputerNames)
{
    TempDir dir;
    const QString file = dir.write("mine", "x");
    EXPECT_FALSE(CurrentUserName().isEmpty());
    EXPECT_EQ(CurrentUserName(), QFileInfo(file).owner());
    EXPECT_EQ(CurrentComputerName(), QSysInfo::machineHostName());
}

} // namespace
