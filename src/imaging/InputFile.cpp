#include "imaging/InputFile.h"

#include "imaging/Imaging.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexelto::imaging::detail {

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& defect)
{
    throw ImagingError(path + ": " + defect);
}

} // namespace

FilePtr OpenInputFile(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        Fail(path, std::string("cannot open file: ") + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        Fail(path, std::string("cannot open file: ") + std::strerror(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        Fail(path, "not a regular file");
    }
    // Regular files never block; plain reads from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FilePtr file(::fdopen(fd, "rb"));
    if (!file) {
        const int error = errno;
        ::close(fd);
        Fail(path, std::string("cannot open file: ") + std::strerror(error));
    }
    return file;
}

} // namespace vexelto::imaging::detail
