#pragma once

// What the Windows half of the platform layer shares: paths as the file
// functions take them, Windows errors as the errno values the rest of the
// program knows, and files opened relative to an open folder, the way the
// Linux half uses openat().

#include "platform/Descriptors.h"
#include "platform/FileSystem.h"
#include "platform/SystemErrors.h"

#include <windows.h>
#include <winternl.h>

#include <optional>
#include <string>
#include <string_view>

// Newer than MinGW-w64's headers.
#ifndef FILE_CS_FLAG_CASE_SENSITIVE_DIR
#define FILE_CS_FLAG_CASE_SENSITIVE_DIR 0x00000001
#endif
#ifndef FILE_RENAME_FLAG_REPLACE_IF_EXISTS
#define FILE_RENAME_FLAG_REPLACE_IF_EXISTS 0x00000001
#endif

namespace vexelto::windows {

// The SDK's numbers of two newer classes of SetFileInformationByHandle:
// MinGW-w64 leaves them out for Windows 10's first release, and then
// numbers FileCaseSensitiveInfo two lower than Windows does.
inline constexpr auto kFileRenameInfoEx = FILE_INFO_BY_HANDLE_CLASS(22);
inline constexpr auto kFileCaseSensitiveInfo = FILE_INFO_BY_HANDLE_CLASS(23);

// A native path (WTF-8, "/" or "\" between the parts) as UTF-16, and back
// with "/" between the parts. Lone surrogates of real names survive both ways.
std::wstring Wide(std::string_view native);
std::string Native(std::wstring_view wide);

// path as the file functions take it: absolute, cleaned the way Windows
// cleans a path, and "\\?\" before it so that neither its length nor its
// names are changed again. A legacy device name ("CON", "COM1.png" in any
// folder) comes back as the device path Windows makes of it ("\\.\COM1"),
// and so does a path already in the device namespace.
std::wstring ApiPath(const std::string& path);
// Whether an API path names a device (a pipe, a console, a port) rather
// than a file or folder on a volume; such a path is never opened.
bool IsDevicePath(std::wstring_view apiPath);

// The errno value closest to a Windows error or an NTSTATUS.
int ErrnoOf(DWORD error);
int ErrnoOfStatus(NTSTATUS status);
// errno set from GetLastError(); returns false, for failure paths.
bool FailWithLastError();

// What NtCreateFile is asked for.
struct OpenRequest {
    ACCESS_MASK access = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    ULONG options = 0;                 // FILE_DIRECTORY_FILE, FILE_OPEN_REPARSE_POINT, ...
    ULONG disposition = FILE_OPEN;     // FILE_CREATE makes it
    ULONG attributes = FILE_ATTRIBUTE_NORMAL;
    ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
};

// name (one or more parts, "/" or "\" between them) in the open folder at,
// or at itself for an empty name; with no folder (kNoHandle) name is a
// path. Reparse points on the way are followed unless the request says
// FILE_OPEN_REPARSE_POINT, which applies to the last part. Nothing, errno
// set, when it cannot be opened.
UniqueHandle OpenAt(NativeHandle at, const std::string& name, const OpenRequest& request);

// Whether a reparse point with this tag stands for another entry (a
// symbolic link, a junction, a mount point): such an entry is a link to the
// program and is never followed. Tag 0 is what wine reports for a Unix
// symbolic link. Other reparse points (cloud files, deduplicated files) are
// the files they hold.
bool IsLinkReparseTag(DWORD tag);

// What the program knows of an open entry.
std::optional<EntryStatus> StatusOfHandle(HANDLE handle);

// A modification time as Windows keeps it: 100 ns since 1601.
std::int64_t FileTimeTicks(const FileTime& time);
FileTime FromFileTimeTicks(std::int64_t ticks);

} // namespace vexelto::windows
