#include "platform/InputFile.h"

#include "platform/linux/PathAt.h"

namespace vexelto {

InputFile::InputFile(const std::string& path)
{
    const PathAt at(path);
    if (!at) {
        m_failure = Failure::CannotOpen;
        m_error = at.error();
        return;
    }
    open(at.folder(), at.name());
}

InputFile::InputFile(NativeHandle folder, const std::string& name)
{
    open(folder == kNoHandle ? AT_FDCWD : folder, name);
}

void InputFile::open(NativeHandle at, const std::string& name)
{
    const auto fail = [this](Failure failure, int error) {
        m_failure = failure;
        m_error = error;
    };
    // Opening a FIFO or a device for reading has effects (a FIFO's writer is
    // released, a tape rewinds), so the type is asked of a handle that opens
    // nothing: O_PATH. The file is then opened through that very handle, so
    // it cannot have been swapped for something else in between.
    const UniqueHandle handle(::openat(at, name.c_str(), O_PATH | O_CLOEXEC));
    if (!handle)
        return fail(Failure::CannotOpen, errno);
    struct stat info {};
    if (::fstat(handle.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail(Failure::NotRegularFile, 0);
    m_file = UniqueHandle(::open(ProcFdPath(handle.get()).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!m_file && errno == ENOENT) {
        // No /proc: by name, without blocking, and only the same file.
        m_file = UniqueHandle(::openat(at, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat opened {};
        if (m_file && (::fstat(m_file.get(), &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)) {
            m_file.reset();
            return fail(Failure::NotRegularFile, 0);
        }
        if (m_file)
            ::fcntl(m_file.get(), F_SETFL, ::fcntl(m_file.get(), F_GETFL) & ~O_NONBLOCK);
    }
    if (!m_file)
        fail(Failure::CannotOpen, errno);
}

std::int64_t InputFile::read(std::span<std::uint8_t> into)
{
    std::size_t filled = 0;
    while (filled < into.size()) {
        const ssize_t got = ::read(m_file.get(), into.data() + filled, into.size() - filled);
        if (got == 0)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_error = errno;
            return -1;
        }
        filled += std::size_t(got);
    }
    return std::int64_t(filled);
}

bool InputFile::rewind()
{
    if (::lseek(m_file.get(), 0, SEEK_SET) == 0)
        return true;
    m_error = errno;
    return false;
}

} // namespace vexelto
