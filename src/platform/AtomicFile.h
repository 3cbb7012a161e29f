#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace vexelto {

// A file that could not be written; the message names the file and the
// reason, such as "out.bmp: cannot write file: Permission denied".
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const std::string& path, int error);
    int error() const { return m_error; }

private:
    int m_error;
};

// Writes to a temporary file in the target's folder and renames it over the
// target: a failure leaves no partial file and keeps the old one. A symbolic
// link at path is written through: the link stays and its target is replaced.
// A target marked read-only is refused. Throws FileWriteError. path is in the
// file system's encoding.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace vexelto
