#include "platform/FileSystem.h"

#include "platform/LongPath.h"
#include "platform/NativePath.h"
#include "platform/windows/WindowsFiles.h"

#include <cerrno>
#include <functional>

namespace vexelto {

using namespace windows;

namespace {

FileStatus::Kind KindOf(const EntryStatus& status)
{
    switch (status.mode & EntryStatus::kTypeMask) {
    case EntryStatus::kRegular:
        return FileStatus::Kind::Regular;
    case EntryStatus::kFolder:
        return FileStatus::Kind::Folder;
    default:
        return FileStatus::Kind::Other;
    }
}

// What the open entry is, with its size and modification time.
FileStatus StatusOf(HANDLE handle)
{
    const std::optional<EntryStatus> entry = StatusOfHandle(handle);
    if (!entry)
        return {};
    FileStatus status;
    status.kind = KindOf(*entry);
    status.device = entry->device;
    status.inode = entry->inode;
    FILE_STANDARD_INFO standard{};
    FILE_BASIC_INFO basic{};
    if (status.kind == FileStatus::Kind::Regular
        && GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)
        && GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        status.size = std::uint64_t(standard.EndOfFile.QuadPart);
        status.modified = FromFileTimeTicks(basic.LastWriteTime.QuadPart);
    }
    return status;
}

// Opened for its attributes only, which reads nothing. A device path is
// not opened at all: it is Other, like a FIFO on Linux.
FileStatus StatusOfName(NativeHandle folder, const std::string& name, ULONG follow)
{
    if (!folder && IsDevicePath(ApiPath(name))) {
        FileStatus device;
        device.kind = FileStatus::Kind::Other;
        return device;
    }
    const UniqueHandle entry = OpenAt(folder, name, {FILE_READ_ATTRIBUTES, follow});
    return entry ? StatusOf(entry.get()) : FileStatus{};
}

} // namespace

FileStatus StatAt(NativeHandle folder, const std::string& name)
{
    return name.empty() ? FileStatus{} : StatusOfName(folder, name, 0);
}

FileStatus StatPath(const std::string& path)
{
    return path.empty() ? FileStatus{} : StatusOfName(kNoHandle, path, 0);
}

PathStatus StatPathAndLink(const std::string& path)
{
    if (path.empty() || IsDevicePath(ApiPath(path)))
        return {StatPath(path), false};
    const UniqueHandle entry = OpenAt(kNoHandle, path, {FILE_READ_ATTRIBUTES, FILE_OPEN_REPARSE_POINT});
    if (!entry)
        return {};
    const std::optional<EntryStatus> status = StatusOfHandle(entry.get());
    if (status && status->isLink())
        return {StatPath(path), true};
    return {StatusOf(entry.get()), false};
}

namespace {

// Calls visit(name, kind) for every entry of folder; 0 when all were read, else
// why the folder could not be read (ERROR_ACCESS_DENIED gives EACCES).
int VisitEntries(const std::string& folder, const std::function<void(NativeHandle, std::string, ListedKind)>& visit)
{
    const UniqueHandle listed = OpenFolderAt(kNoHandle, folder.empty() ? "." : folder, FolderUse::List, Links::Follow);
    if (!listed)
        return errno;
    const bool read = ListFolder(listed.get(), [&](std::string name, ListedKind kind) {
        visit(listed.get(), std::move(name), kind);
        return true;
    });
    return read ? 0 : errno;
}

void Report(int* error, int failure)
{
    if (error)
        *error = failure;
}

} // namespace

std::vector<std::string> ListNonFolderEntries(const std::string& folder, int* error)
{
    std::vector<std::string> names;
    Report(error, VisitEntries(folder, [&](NativeHandle listed, std::string name, ListedKind kind) {
        if (kind == ListedKind::Other)
            names.push_back(std::move(name));
        else if (kind != ListedKind::Folder) {
            // A link: what it leads to; a dangling one is left out.
            const std::optional<EntryStatus> target = FollowedStatusAt(listed, name.c_str());
            if (target && !target->isFolder())
                names.push_back(std::move(name));
        }
    }));
    return names;
}

std::vector<FolderEntry> ListFolderEntries(const std::string& folder, int* error)
{
    std::vector<FolderEntry> entries;
    Report(error, VisitEntries(folder, [&](NativeHandle listed, std::string name, ListedKind kind) {
        FolderEntry entry;
        entry.isLink = kind == ListedKind::Link;
        entry.status = StatAt(listed, name);
        entry.name = std::move(name);
        entries.push_back(std::move(entry));
    }));
    return entries;
}

int RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_REPLACE_EXISTING an existing target is never replaced.
    return MoveFileExW(ApiPath(from).c_str(), ApiPath(to).c_str(), 0) ? 0 : ErrnoOf(GetLastError());
}

bool CreateFolders(const std::string& folder, int* error)
{
    // The first folder that could not be made says why; later ones only
    // follow from it.
    int failure = 0;
    const auto make = [&failure](const std::string& path) {
        if (!CreateDirectoryW(ApiPath(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS
            && failure == 0)
            failure = ErrnoOf(GetLastError());
    };
    if (!folder.empty()) {
        // From the outermost inwards; the drive or share at the root is there.
        const std::string root = AbsoluteCleanPath(folder, CurrentFolder());
        for (std::size_t end = root.find('/', 3); end != std::string::npos; end = root.find('/', end + 1))
            make(root.substr(0, end));
        make(root);
    }
    const bool made = !folder.empty() && StatPath(folder).kind == FileStatus::Kind::Folder;
    Report(error, made ? 0 : failure != 0 ? failure : folder.empty() ? ENOENT : ENOTDIR);
    return made;
}

std::string CurrentFolder()
{
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    const DWORD length = GetCurrentDirectoryW(DWORD(folder.size()), folder.data());
    if (length == 0 || length >= folder.size())
        return {};
    folder.resize(length);
    return Native(folder);
}

namespace {

// To the end, however long the writer of a pipe takes.
std::optional<std::string> ReadToEnd(HANDLE handle)
{
    std::string content;
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE) // the writer closed its end
                return content;
            return std::nullopt;
        }
        if (got == 0)
            return content;
        content.append(chunk, got);
    }
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    const UniqueHandle file(CreateFileW(ApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return file ? ReadToEnd(file.get()) : std::nullopt;
}

std::optional<std::string> ReadStandardInput()
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!IsHandle(input))
        return std::nullopt;
    return ReadToEnd(input);
}

bool IsCaseInsensitiveFolder(const std::string& folder)
{
    if (ScopedCaseInsensitiveFolder::isDeclared(folder))
        return true;
    // NTFS, FAT, exFAT and SMB shares look names up without regard to
    // letter case, unless a folder was made case-sensitive (as WSL does).
    const UniqueHandle opened = OpenFolderPath(folder.empty() ? "." : folder);
    FILE_CASE_SENSITIVE_INFO info{};
    if (opened && GetFileInformationByHandleEx(opened.get(), kFileCaseSensitiveInfo, &info, sizeof info))
        return (info.Flags & FILE_CS_FLAG_CASE_SENSITIVE_DIR) == 0;
    return true;
}

} // namespace vexelto
