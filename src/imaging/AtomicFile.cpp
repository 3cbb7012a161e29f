#include "imaging/Imaging.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <climits>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vexelto::imaging {

namespace {

[[noreturn]] void FailWrite(const std::string& path, int error)
{
    throw ImagingError(path + ": cannot write file: " + std::strerror(error));
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The target's name, shortened so that "." + stem + ".XXXXXX" is still a
// legal name when the target's own name is as long as a name may be.
std::string TempNameStem(const std::string& name)
{
    constexpr std::size_t kMaxName = NAME_MAX - 8;
    if (name.size() <= kMaxName)
        return name;
    std::size_t cut = kMaxName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut; // not inside a UTF-8 sequence
    return name.substr(0, cut);
}

// The process umask without changing it (umask() would race other threads).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    return 022;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    // The finished file gets the usual mode (mkostemp makes 0600), or keeps
    // the mode of the file it replaces.
    struct stat existing {};
    const bool replaces = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    const mode_t mode = replaces ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
    // The rename would replace even a file that cannot be written; a file
    // marked read-only (for everyone, so for root too) stays as it is.
    if (replaces && (mode & 0222) == 0)
        FailWrite(path, EACCES);
    if (replaces && ::access(path.c_str(), W_OK) != 0)
        FailWrite(path, errno);

    const std::string folder = FolderOf(path);
    // Hidden, so that a crash mid-write leaves nothing matching "*.bmp".
    std::string temp = folder + "/." + TempNameStem(NameOf(path)) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        FailWrite(path, errno);

    // The data is on disk before the rename makes it the target, so a crash
    // leaves the old file or the new one, never a torn one.
    int error = 0;
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, bytes.data(), bytes.size()))
        error = errno;
    else if (::fdatasync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        error = errno; // some file systems cannot sync at all: not a failure to write
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        FailWrite(path, error);
    }
}

} // namespace vexelto::imaging
