#pragma once

#include <QStringList>

#include <string>
#include <vector>

namespace vexelto {

// Which files of a run must not be written, decided from the list alone before
// any work: one whose BMP file would replace a source of the run (compared as
// files, so a link or a second name counts), and one whose BMP file an earlier
// different source of the list already claims. The same source listed twice
// claims its BMP file twice and is not refused. Paths are the file system's
// bytes; the result holds the translated reason per file, empty where the file
// may be written.
QStringList FindRefusedOutputs(const std::vector<std::string>& sources, const std::vector<std::string>& outputs);

} // namespace vexelto
