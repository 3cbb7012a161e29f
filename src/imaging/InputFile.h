#pragma once

// Opening a PNG file for reading. Internal to the imaging library.

#include <cstdio>
#include <memory>
#include <string>

namespace vexelto::imaging::detail {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, CloseFile>;

// Opens path for reading without ever blocking on it: a FIFO, a device or a
// socket (or a link to one) would hang the reader, so only regular files are
// accepted. Throws ImagingError naming the file. The second form opens name
// in the open folder `folder` (-1: name is a path), shown as path.
FilePtr OpenInputFile(const std::string& path);
FilePtr OpenInputFile(int folder, const std::string& name, const std::string& path);

} // namespace vexelto::imaging::detail
