#include "imaging/InputFile.h"

#include "imaging/Imaging.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexelto::imaging::detail {

namespace {

[[noreturn]] void Fail(const std::string& path, const char* defect, int systemError = 0)
{
    throw ImagingError(path, defect, {}, systemError);
}

} // namespace

FilePtr OpenInputFile(const std::string& path)
{
    return OpenInputFile(-1, path, path);
}

FilePtr OpenInputFile(int folder, const std::string& name, const std::string& path)
{
    const int at = folder < 0 ? AT_FDCWD : folder;
    // Opening a FIFO or a device for reading has effects (a FIFO's writer is
    // released, a tape rewinds), so the type is asked of a handle that opens
    // nothing: O_PATH. The file is then opened through that very handle, so
    // it cannot have been swapped for something else in between.
    const int handle = ::openat(at, name.c_str(), O_PATH | O_CLOEXEC);
    if (handle < 0)
        Fail(path, N_("cannot open file"), errno);
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(handle);
        Fail(path, N_("not a regular file"));
    }
    const std::string viaHandle = "/proc/self/fd/" + std::to_string(handle);
    int fd = ::open(viaHandle.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) {
        // No /proc: by name, without blocking, and only the same file.
        fd = ::openat(at, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat opened {};
        if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)) {
            ::close(fd);
            ::close(handle);
            Fail(path, N_("not a regular file"));
        }
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    const int error = errno;
    ::close(handle);
    if (fd < 0)
        Fail(path, N_("cannot open file"), error);
    FilePtr file(::fdopen(fd, "rb"));
    if (!file) {
        const int fdopenError = errno;
        ::close(fd);
        Fail(path, N_("cannot open file"), fdopenError);
    }
    return file;
}

} // namespace vexelto::imaging::detail
