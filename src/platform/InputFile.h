#pragma once

// A file opened for reading front to back, such as a PNG file to convert.

#include "platform/Descriptors.h"

#include <cstdint>
#include <span>
#include <string>

namespace vexelto {

// Only a regular file is opened: a FIFO, a device or a socket, or a link to
// one, could block the reader or be changed by the opening (a FIFO's writer
// released, a tape rewound, a serial port's lines raised), so its kind is
// asked without opening it for reading. On Windows that covers the legacy
// device names ("CON", "NUL", "COM1.png" in any folder), pipes, and reparse
// points that lead to a device; a file is opened there with
// FILE_SHARE_READ | FILE_SHARE_DELETE (others may read, rename or delete it
// meanwhile) and read with the sequential-scan hint.
class InputFile {
public:
    enum class Failure { None, CannotOpen, NotRegularFile };

    // path, of any length, links followed.
    explicit InputFile(const std::string& path);
    // name in the open folder `folder`, links followed.
    InputFile(NativeHandle folder, const std::string& name);

    explicit operator bool() const { return m_failure == Failure::None; }
    Failure failure() const { return m_failure; }
    // The errno value of the last failure (CannotOpen, or a read); 0 if none.
    int error() const { return m_error; }

    // The next bytes into `into`: as many as are left, up to its size; 0 at
    // the end. -1 (error() says why) when reading fails.
    std::int64_t read(std::span<std::uint8_t> into);
    // Back to the first byte; false (error() says why) when that fails.
    bool rewind();

private:
    void open(NativeHandle folder, const std::string& name);

    UniqueHandle m_file;
    Failure m_failure = Failure::None;
    int m_error = 0;
};

} // namespace vexelto
