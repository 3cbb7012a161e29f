/*
 * Copies argc and argv into a vector of strings, argv[0] first.
 */
#include "platform/CommandLine.h"

namespace vexelto {

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace vexelto
