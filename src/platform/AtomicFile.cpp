#include "platform/AtomicFile.h"

#include "platform/FileFaults.h"
#include "platform/NativePath.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <climits>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vexelto {

namespace {

[[noreturn]] void FailWrite(const std::string& path, int error)
{
    throw FileWriteError(path, error);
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

// The system call, unless a test made this step fail (see FileFaults.h).
template <typename Call>
auto Step(FileStep step, Call call) -> decltype(call())
{
    if (const int error = InjectedFileFault(step)) {
        errno = error;
        return -1;
    }
    return call();
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = Step(FileStep::Write, [&] { return ::write(fd, data, size); });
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

// Where a write to path lands: a symbolic link is followed to the file it
// names (which need not exist yet), so that the link itself stays.
std::string WriteTarget(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0 || std::size_t(length) >= target.size())
            FailWrite(path, length < 0 ? errno : ENAMETOOLONG);
        target.resize(std::size_t(length));
        current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
    }
    FailWrite(path, ELOOP);
}

} // namespace

FileWriteError::FileWriteError(const std::string& path, int error)
    : std::runtime_error(path + ": cannot write file: " + std::strerror(error)), m_error(error)
{
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    // Messages name the path asked for; the work happens at the link's target.
    const std::string target = WriteTarget(path);
    // The finished file gets the usual mode (mkostemp makes 0600), or keeps
    // the mode of the file it replaces.
    struct stat existing {};
    const bool replaces = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    const mode_t mode = replaces ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
    // The rename would replace even a file that cannot be written; a file
    // marked read-only (for everyone, so for root too) stays as it is.
    if (replaces && (mode & 0222) == 0)
        FailWrite(path, EACCES);
    if (replaces && ::access(target.c_str(), W_OK) != 0)
        FailWrite(path, errno);

    const std::string folder = FolderOf(target);
    // Hidden, so that a crash mid-write leaves nothing matching "*.bmp".
    std::string temp = folder + "/." + TempNameStem(NameOf(target)) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        FailWrite(path, errno);

    // The data is on disk before the rename makes it the target, so a crash
    // leaves the old file or the new one, never a torn one.
    int error = 0;
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, bytes.data(), bytes.size()))
        error = errno;
    else if (Step(FileStep::Sync, [&] { return ::fdatasync(fd); }) != 0 && errno != EINVAL && errno != ENOTSUP)
        error = errno; // some file systems cannot sync at all: not a failure to write
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && Step(FileStep::Rename, [&] { return ::rename(temp.c_str(), target.c_str()); }) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        FailWrite(path, error);
    }
}

} // namespace vexelto
