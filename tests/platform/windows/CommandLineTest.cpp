#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <stdlib.h>

using namespace vexelto;

// The arguments come from the UTF-16 command line; once Qt's application
// object took its own options out of argv, those are left out too, and the
// rest keep their order.
TEST(ProgramArguments, AreTheCommandLinesLessWhatWasTakenOutOfArgv)
{
    const std::vector<std::string> all = ProgramArguments(__argc, __argv);
    ASSERT_EQ(all.size(), std::size_t(__argc));
    if (__argc < 2)
        GTEST_SKIP() << "run without arguments: none to take out";
    std::vector<char*> argv(__argv, __argv + __argc);
    std::vector<std::string> expected = all;
    argv.erase(argv.begin() + 1);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(ProgramArguments(int(argv.size()), argv.data()), expected);
    EXPECT_EQ(ProgramArguments(1, argv.data()), std::vector<std::string>{all.front()});
}
