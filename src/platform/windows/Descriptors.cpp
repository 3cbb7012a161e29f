#include "platform/Descriptors.h"

#include "platform/windows/WindowsFiles.h"

#include <cerrno>
#include <vector>

namespace vexelto {

using namespace windows;

bool IsHandle(NativeHandle handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

void CloseNativeHandle(NativeHandle handle)
{
    const int saved = errno;
    const DWORD lastError = GetLastError();
    CloseHandle(handle);
    SetLastError(lastError);
    errno = saved;
}

namespace {

// "." names the folder itself, as it does for openat().
std::string OwnName(const char* name)
{
    return std::string_view(name) == "." ? std::string() : std::string(name);
}

// Attributes only: opening a file so does not read it, and a folder is
// opened as well as a file.
std::optional<EntryStatus> Status(NativeHandle at, const char* name, ULONG follow)
{
    const UniqueHandle entry = OpenAt(at, OwnName(name), {FILE_READ_ATTRIBUTES, follow});
    return entry ? StatusOfHandle(entry.get()) : std::nullopt;
}

} // namespace

std::optional<EntryStatus> StatusAt(NativeHandle at, const char* name)
{
    return Status(at, name, FILE_OPEN_REPARSE_POINT);
}

std::optional<EntryStatus> FollowedStatusAt(NativeHandle at, const char* name)
{
    return Status(at, name, 0);
}

UniqueHandle OpenFolderAt(NativeHandle at, const std::string& name, FolderUse use, Links links)
{
    OpenRequest request;
    request.access = FILE_TRAVERSE | FILE_READ_ATTRIBUTES | (use == FolderUse::List ? FILE_LIST_DIRECTORY : 0);
    request.options = FILE_DIRECTORY_FILE | (links == Links::DoNotFollow ? FILE_OPEN_REPARSE_POINT : 0);
    UniqueHandle folder = OpenAt(at, name == "." ? std::string() : name, request);
    if (folder && links == Links::DoNotFollow) {
        // A link to a folder is a folder to FILE_DIRECTORY_FILE; opened as
        // the link, it is refused as O_NOFOLLOW refuses one.
        const std::optional<EntryStatus> status = StatusOfHandle(folder.get());
        if (!status || status->isLink()) {
            errno = status ? ELOOP : errno;
            return {};
        }
    }
    return folder;
}

UniqueHandle CopyHandle(NativeHandle handle)
{
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        FailWithLastError();
    return UniqueHandle(copy);
}

namespace {

ListedKind KindOf(const FILE_ID_BOTH_DIR_INFO& entry)
{
    // For a reparse point the listing gives its tag where the extended
    // attributes' size would be.
    if ((entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsLinkReparseTag(entry.EaSize))
        return ListedKind::Link;
    return (entry.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? ListedKind::Folder : ListedKind::Other;
}

} // namespace

bool ListFolder(NativeHandle folder, const std::function<bool(std::string name, ListedKind kind)>& visit)
{
    // A handle of its own: the listing's position belongs to the handle.
    const UniqueHandle listing = OpenFolderAt(folder, {}, FolderUse::List, Links::Follow);
    if (!listing)
        return false;
    std::vector<std::uint64_t> buffer(64 * 1024 / sizeof(std::uint64_t)); // aligned for the records
    for (FILE_INFO_BY_HANDLE_CLASS request = FileIdBothDirectoryRestartInfo;; request = FileIdBothDirectoryInfo) {
        if (!GetFileInformationByHandleEx(listing.get(), request, buffer.data(), DWORD(buffer.size() * sizeof buffer[0]))) {
            if (GetLastError() == ERROR_NO_MORE_FILES)
                return true;
            return FailWithLastError();
        }
        const auto* bytes = reinterpret_cast<const char*>(buffer.data());
        for (;;) {
            const auto& entry = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
            const std::wstring_view wide(entry.FileName, entry.FileNameLength / sizeof(wchar_t));
            if (wide != L"." && wide != L".." && !visit(Native(wide), KindOf(entry)))
                return true;
            if (entry.NextEntryOffset == 0)
                break;
            bytes += entry.NextEntryOffset;
        }
    }
}

bool MakeFolderAt(NativeHandle at, const std::string& name)
{
    OpenRequest request;
    request.access = FILE_LIST_DIRECTORY;
    request.options = FILE_DIRECTORY_FILE;
    request.disposition = FILE_CREATE;
    return bool(OpenAt(at, name, request));
}

namespace {

// The newer disposition class and its flags, missing in MinGW-w64's headers.
constexpr auto kFileDispositionInfoEx = FILE_INFO_BY_HANDLE_CLASS(21);
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;
constexpr DWORD kDispositionIgnoreReadOnly = 0x10;

bool SetReadOnly(HANDLE handle, bool readOnly)
{
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return FailWithLastError();
    const DWORD without = basic.FileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
    const DWORD wanted = readOnly ? without | FILE_ATTRIBUTE_READONLY : without;
    if (wanted == basic.FileAttributes)
        return true;
    // 0 would mean "unchanged"; an entry with no attribute left is NORMAL.
    basic.FileAttributes = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
    if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic))
        return FailWithLastError();
    return true;
}

// Deletes what handle (opened with DELETE and FILE_WRITE_ATTRIBUTES) refers
// to, read-only or not. The name goes at once where the system can (POSIX
// semantics), else when the last handle closes.
bool DeleteOpened(HANDLE handle)
{
    struct {
        DWORD flags;
    } ex{kDispositionDelete | kDispositionPosixSemantics | kDispositionIgnoreReadOnly};
    if (SetFileInformationByHandle(handle, kFileDispositionInfoEx, &ex, sizeof ex))
        return true;
    // Older systems and file systems: the read-only mark would refuse it.
    FILE_BASIC_INFO basic{};
    const bool readOnly = GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
                          && (basic.FileAttributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly && !SetReadOnly(handle, false))
        return false;
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition))
        return true;
    FailWithLastError();
    if (readOnly)
        SetReadOnly(handle, true); // it stays: as it was
    return false;
}

UniqueHandle OpenForDeletion(NativeHandle at, const std::string& name, ULONG options)
{
    OpenRequest request;
    request.access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
    request.options = options | FILE_OPEN_REPARSE_POINT;
    return OpenAt(at, name, request);
}

} // namespace

bool RemoveFolderAt(NativeHandle at, const std::string& name)
{
    const UniqueHandle folder = OpenForDeletion(at, name, FILE_DIRECTORY_FILE);
    if (!folder)
        return false;
    // A link in the folder's place stays, as rmdir() leaves a symbolic link.
    const std::optional<EntryStatus> status = StatusOfHandle(folder.get());
    if (!status || status->isLink()) {
        errno = status ? ENOTDIR : errno;
        return false;
    }
    // Refused while it holds anything.
    return DeleteOpened(folder.get());
}

bool DeleteEntryAt(NativeHandle at, const std::string& name)
{
    // Opened as the entry itself: a link, junction or mount point is never followed.
    const UniqueHandle entry = OpenForDeletion(at, name, 0);
    if (!entry)
        return false;
    const std::optional<EntryStatus> status = StatusOfHandle(entry.get());
    if (!status)
        return false;
    if (status->isFolder()) {
        errno = EISDIR;
        return false;
    }
    return DeleteOpened(entry.get());
}

bool SetModeOf(NativeHandle handle, std::uint32_t mode)
{
    OpenRequest request;
    request.access = FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
    request.options = FILE_OPEN_REPARSE_POINT;
    const UniqueHandle entry = OpenAt(handle, {}, request);
    return entry && SetReadOnly(entry.get(), (mode & 0200) == 0);
}

} // namespace vexelto
