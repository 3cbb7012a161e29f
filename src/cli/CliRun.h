#pragma once

namespace vexelto {

// The whole of vexelto-cli; returns the exit status.
int RunCli(int argc, char** argv);

} // namespace vexelto
