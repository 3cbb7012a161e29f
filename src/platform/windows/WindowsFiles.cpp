#include "platform/windows/WindowsFiles.h"

#include "platform/NativePath.h"

#include <cerrno>
#include <cstring>
#include <cwctype>

extern "C" NTSYSAPI ULONG NTAPI RtlNtStatusToDosError(NTSTATUS status);

namespace vexelto::windows {

std::wstring Wide(std::string_view native)
{
    const std::u16string units = Utf16FromWtf8(native);
    std::wstring wide(units.begin(), units.end());
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';
    return wide;
}

std::string Native(std::wstring_view wide)
{
    std::string native = Wtf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return native;
}

namespace {

bool StartsWith(std::wstring_view text, std::wstring_view start)
{
    return text.substr(0, start.size()) == start;
}

// "\\?\C:\..." and "\\?\UNC\..." are paths on volumes; any other name behind
// "\\?\" or "\\.\" is a device.
bool IsVolumePath(std::wstring_view apiPath)
{
    const std::wstring_view rest = apiPath.substr(4);
    const bool drive = rest.size() >= 2 && rest[1] == L':' && iswalpha(rest[0]);
    return drive || StartsWith(rest, L"UNC\\") || StartsWith(rest, L"Volume{") || StartsWith(rest, L"GLOBALROOT\\");
}

} // namespace

std::wstring ApiPath(const std::string& path)
{
    std::wstring wide = Wide(path.empty() ? std::string(".") : path);
    if (StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\"))
        return wide; // already past Windows' own cleaning
    // The current folder and "." and ".." are the system's to apply, and so
    // are its rules for trailing dots and blanks and legacy device names.
    std::wstring full(wide.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(wide.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (length == 0)
            return wide; // the open fails and tells why
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (StartsWith(full, L"\\\\.\\"))
        return full;
    if (StartsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool IsDevicePath(std::wstring_view apiPath)
{
    if (StartsWith(apiPath, L"\\\\.\\"))
        return true;
    return StartsWith(apiPath, L"\\\\?\\") && !IsVolumePath(apiPath);
}

int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DELETE_PENDING:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case 1295: // ERROR_DISK_QUOTA_EXCEEDED, missing in MinGW-w64
        return EDQUOT;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_CALL_NOT_IMPLEMENTED:
        return ENOTSUP;
    case ERROR_CANT_RESOLVE_FILENAME:
    case 681: // ERROR_STOPPED_ON_SYMLINK
        return ELOOP;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETNAME_DELETED:
        return ENXIO;
    case ERROR_BROKEN_PIPE:
        return EPIPE;
    case ERROR_OPERATION_ABORTED:
        return ECANCELED;
    case ERROR_SEM_TIMEOUT:
        return ETIMEDOUT;
    default:
        return EIO;
    }
}

int ErrnoOfStatus(NTSTATUS status)
{
    switch (static_cast<unsigned long>(status)) {
    case 0xC0000103: // STATUS_NOT_A_DIRECTORY
        return ENOTDIR;
    case 0xC00000BA: // STATUS_FILE_IS_A_DIRECTORY
        return EISDIR;
    case 0xC0000033: // STATUS_OBJECT_NAME_INVALID: "..", "." and the like
        return ENOENT;
    default:
        return ErrnoOf(RtlNtStatusToDosError(status));
    }
}

bool FailWithLastError()
{
    errno = ErrnoOf(GetLastError());
    return false;
}

UniqueHandle OpenAt(NativeHandle at, const std::string& name, const OpenRequest& request)
{
    std::wstring wide;
    // "." is the folder itself, as for openat(); NT names it with no name.
    if (!at) {
        wide = ApiPath(name);
        if (IsDevicePath(wide)) {
            errno = ENODEV; // never opened: see IsDevicePath
            return {};
        }
        wide = L"\\??\\" + wide.substr(4); // "\\?\" is the Win32 spelling of the NT "\??\"
    } else if (name != ".") {
        wide = Wide(name);
    }
    UNICODE_STRING objectName;
    objectName.Buffer = wide.data();
    objectName.Length = objectName.MaximumLength = USHORT(wide.size() * sizeof(wchar_t));
    if (wide.size() * sizeof(wchar_t) > 0xFFFE) {
        errno = ENAMETOOLONG;
        return {};
    }
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &objectName, OBJ_CASE_INSENSITIVE, at, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    const NTSTATUS status = NtCreateFile(&handle, request.access | SYNCHRONIZE, &attributes, &io, nullptr,
                                         request.attributes, request.share, request.disposition,
                                         request.options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT,
                                         nullptr, 0);
    if (!NT_SUCCESS(status)) {
        errno = ErrnoOfStatus(status);
        return {};
    }
    return UniqueHandle(handle);
}

bool IsLinkReparseTag(DWORD tag)
{
    return tag == 0 || IsReparseTagNameSurrogate(tag);
}

namespace {

// The POSIX layout of EntryStatus::mode, which the rest of the program reads.
constexpr std::uint32_t kCharacterDevice = 0020000;
constexpr std::uint32_t kPipe = 0010000;

std::uint64_t FileIndex(const FILE_ID_128& id)
{
    std::uint64_t low = 0, high = 0;
    static_assert(sizeof id.Identifier == 2 * sizeof low);
    std::memcpy(&low, id.Identifier, sizeof low);
    std::memcpy(&high, id.Identifier + sizeof low, sizeof high);
    // NTFS uses the low half only; ReFS's 128-bit ids are mixed into 64
    // bits so that the high half counts too.
    return low ^ (high * 0x9E3779B97F4A7C15ull);
}

} // namespace

std::optional<EntryStatus> StatusOfHandle(HANDLE handle)
{
    FILE_ATTRIBUTE_TAG_INFO tag{};
    FILE_ID_INFO id{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
        FailWithLastError();
        return std::nullopt;
    }
    EntryStatus status;
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        status.mode = (type == FILE_TYPE_PIPE ? kPipe : kCharacterDevice) | 0666;
        return status;
    }
    if (!GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        // Older file systems (FAT on old systems) answer the older question.
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(handle, &info)) {
            FailWithLastError();
            return std::nullopt;
        }
        id.VolumeSerialNumber = info.dwVolumeSerialNumber;
        const std::uint64_t index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        std::memcpy(id.FileId.Identifier, &index, sizeof index);
    }
    const bool link = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsLinkReparseTag(tag.ReparseTag);
    const bool folder = (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool readOnly = (tag.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    status.mode = link     ? EntryStatus::kLink | 0777
                  : folder ? EntryStatus::kFolder | 0777
                           : EntryStatus::kRegular | (readOnly ? 0444 : 0666);
    status.device = id.VolumeSerialNumber;
    status.inode = FileIndex(id.FileId);
    // Another volume is reached only through a mount point, a reparse point
    // that is never followed: the volume is the mount.
    status.mount = status.device;
    return status;
}

namespace {
// From 1601-01-01 to 1970-01-01, in seconds.
constexpr std::int64_t kEpochDifference = 11644473600;
constexpr std::int64_t kTicksPerSecond = 10'000'000;
} // namespace

std::int64_t FileTimeTicks(const FileTime& time)
{
    // Rounded up: a time cut down would look older than it is.
    return (time.seconds + kEpochDifference) * kTicksPerSecond + (time.nanoseconds + 99) / 100;
}

FileTime FromFileTimeTicks(std::int64_t ticks)
{
    const std::int64_t seconds = ticks / kTicksPerSecond;
    return {seconds - kEpochDifference, (ticks % kTicksPerSecond) * 100};
}

} // namespace vexelto::windows
