#include "platform/SystemInfo.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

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
        {"%VEXELTO_TEST_UNSET%", "%VEXELTO_TEST_UNSET%"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"a%b%", "a%b%"},
#ifdef Q_OS_WIN // the system's own expansion
        {"%vexelto_test_a%", "alpha"}, // names ignore letter case
#else
        {"%VEXELTO_TEST_EMPTY%x", "x"}, // Windows has no empty variables
        // The "%" that closes an unknown name may open the next one.
        {"%VEXELTO_TEST_UNSET%VEXELTO_TEST_A%", "%VEXELTO_TEST_UNSETalpha"},
        {"%vexelto_test_a%", "%vexelto_test_a%"}, // names are case-sensitive here
        {"%=x%", "%=x%"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExpandEnvironmentVariables(c.text), QString(c.expected));
    }
    // Longer than any first guess at the room the result needs.
    const QByteArray longValue(5000, 'v');
    ScopedEnv b("VEXELTO_TEST_LONG", longValue);
    EXPECT_EQ(ExpandEnvironmentVariables("<%VEXELTO_TEST_LONG%%VEXELTO_TEST_LONG%>"),
              "<" + QString(longValue + longValue) + ">");
}

} // namespace
