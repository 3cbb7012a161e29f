#pragma once

#include <string>
#include <vector>

namespace vexelto {

// The program's arguments, its own name first, as the file system's bytes:
// on Linux argv as given; on Windows the command line as the system keeps it,
// in UTF-16 (never through the ANSI code page), as WTF-8, so that every name
// the user typed survives.
// After Qt's application object took its own options out of argv, only the
// arguments left there.
std::vector<std::string> ProgramArguments(int argc, char** argv);

} // namespace vexelto
