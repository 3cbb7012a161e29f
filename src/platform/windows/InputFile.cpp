#include "platform/InputFile.h"

#include "platform/windows/WindowsFiles.h"

#include <algorithm>

namespace vexelto {

using namespace windows;

InputFile::InputFile(const std::string& path)
{
    open(kNoHandle, path);
}

InputFile::InputFile(NativeHandle folder, const std::string& name)
{
    open(folder, name);
}

void InputFile::open(NativeHandle folder, const std::string& name)
{
    const auto fail = [this](Failure failure, int error) {
        m_failure = failure;
        m_error = error;
    };
    // A device path ("CON", "COM1.png" anywhere) is never opened (ENODEV);
    // anything else is asked its kind by a handle that may read nothing
    // but attributes, and opened for reading from that very handle, so it
    // cannot have been swapped for something else in between.
    const UniqueHandle handle = OpenAt(folder, name, {FILE_READ_ATTRIBUTES, FILE_NON_DIRECTORY_FILE});
    if (!handle) {
        if (errno == ENODEV || errno == EISDIR)
            return fail(Failure::NotRegularFile, 0);
        return fail(Failure::CannotOpen, errno);
    }
    const std::optional<EntryStatus> status = StatusOfHandle(handle.get());
    if (!status)
        return fail(Failure::CannotOpen, errno);
    if ((status->mode & EntryStatus::kTypeMask) != EntryStatus::kRegular)
        return fail(Failure::NotRegularFile, 0);
    m_file = UniqueHandle(ReOpenFile(handle.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     FILE_FLAG_SEQUENTIAL_SCAN));
    if (!m_file)
        fail(Failure::CannotOpen, ErrnoOf(GetLastError()));
}

std::int64_t InputFile::read(std::span<std::uint8_t> into)
{
    std::size_t filled = 0;
    while (filled < into.size()) {
        const DWORD chunk = DWORD(std::min<std::size_t>(into.size() - filled, DWORD{1} << 30));
        DWORD got = 0;
        if (!ReadFile(m_file.get(), into.data() + filled, chunk, &got, nullptr)) {
            m_error = ErrnoOf(GetLastError());
            return -1;
        }
        if (got == 0)
            break;
        filled += got;
    }
    return std::int64_t(filled);
}

bool InputFile::rewind()
{
    if (SetFilePointerEx(m_file.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN))
        return true;
    m_error = ErrnoOf(GetLastError());
    return false;
}

} // namespace vexelto
