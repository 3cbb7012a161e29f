#pragma once

#include <QStringList>
#include <QTextStream>

namespace vexelto {

// Handles --help (-h) and --version: prints usage or the version to out and
// returns true, so that the caller exits; false for any other command line.
bool HandleInfoOption(const QStringList& arguments, QTextStream& out);
// The same for main()'s arguments, printing to standard output.
bool HandleInfoOption(int argc, char** argv);

} // namespace vexelto
