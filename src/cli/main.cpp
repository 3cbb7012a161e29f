#include "cli/CliRun.h"

int main(int argc, char** argv)
{
    return vexelto::RunCli(argc, argv);
}
