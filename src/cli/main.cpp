/*
 * Limits the allocator's arenas, then runs the command line.
 */
#include "cli/CliRun.h"
#include "platform/Allocator.h"

int main(int argc, char** argv)
{
    vexelto::LimitAllocatorArenas();
    return vexelto::RunCli(argc, argv);
}
