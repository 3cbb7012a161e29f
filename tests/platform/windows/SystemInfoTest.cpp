#include "platform/SystemInfo.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace vexelto;

namespace {

TEST(SystemInfoTest, EnvironmentExpansionIsTheSystems)
{
    ScopedEnv a("VEXELTO_TEST_A", "alpha");
    ASSERT_FALSE(qEnvironmentVariableIsSet("VEXELTO_TEST_UNSET"));
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"%VEXELTO_TEST_A%\\x", "alpha\\x"},
        {"%vexelto_test_a%", "alpha"}, // Windows names ignore letter case
        {"%VEXELTO_TEST_UNSET%", "%VEXELTO_TEST_UNSET%"},
        {"100%", "100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandEnvironmentVariables(c.text), QString(c.expected)) << c.text;
    // Longer than any first guess at the room the result needs.
    const QByteArray longValue(5000, 'v');
    ScopedEnv b("VEXELTO_TEST_LONG", longValue);
    EXPECT_EQ(ExpandEnvironmentVariables("<%VEXELTO_TEST_LONG%%VEXELTO_TEST_LONG%>"),
              "<" + QString(longValue + longValue) + ">");
}

TEST(SystemInfoTest, UserComputerAndWindowsFolder)
{
    EXPECT_FALSE(CurrentUserName().isEmpty());
    EXPECT_EQ(CurrentUserName().compare(qEnvironmentVariable("USERNAME"), Qt::CaseInsensitive), 0)
        << CurrentUserName().toStdString();
    EXPECT_EQ(CurrentComputerName().compare(qEnvironmentVariable("COMPUTERNAME"), Qt::CaseInsensitive), 0)
        << CurrentComputerName().toStdString();
    EXPECT_EQ(SystemFolder().compare(QDir::toNativeSeparators(qEnvironmentVariable("SystemRoot")),
                                     Qt::CaseInsensitive),
              0)
        << SystemFolder().toStdString();
}

} // namespace
