#pragma once

// Handles of open files and folders, for the code that works below one
// opened folder (the tree walk, new folders, reading a file found there): an
// owner that closes, what the system tells of an opened entry, and the few
// steps taken relative to an open folder. A handle is a file descriptor on
// Linux and a HANDLE on Windows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace vexelto {

#ifdef _WIN32
using NativeHandle = void*; // a HANDLE
inline constexpr NativeHandle kNoHandle = nullptr;
#else
using NativeHandle = int; // a file descriptor
inline constexpr NativeHandle kNoHandle = -1;
#endif

// Whether handle is one (INVALID_HANDLE_VALUE is none on Windows too).
bool IsHandle(NativeHandle handle);
// Closes handle; errno (and Windows' last error) stay as they were, so the
// caller's reason survives.
void CloseNativeHandle(NativeHandle handle);

class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(NativeHandle handle) : m_handle(IsHandle(handle) ? handle : kNoHandle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, kNoHandle)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, kNoHandle);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    NativeHandle get() const { return m_handle; }
    explicit operator bool() const { return m_handle != kNoHandle; }
    NativeHandle release() { return std::exchange(m_handle, kNoHandle); }
    void reset()
    {
        if (m_handle != kNoHandle)
            CloseNativeHandle(m_handle);
        m_handle = kNoHandle;
    }

private:
    NativeHandle m_handle = kNoHandle;
};

// What the program needs to know of an entry: its kind and mode, owner, which
// file it is, and which mount it lies on.
struct EntryStatus {
    // The kind and the permission bits, in the POSIX layout. On Windows: the
    // kind, 0444 for a file marked read-only, else 0666 (0777 for folders).
    std::uint32_t mode = 0;
    std::uint32_t owner = 0; // the owner's user id; 0 on Windows
    // Device and inode on Linux; on Windows the volume's serial number and
    // the file ID, which the file keeps whatever names it.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // The mount it lies on; the device number where the kernel cannot tell
    // (then a bind mount of the same file system is not told apart).
    std::uint64_t mount = 0;
    bool mountRoot = false;

    static constexpr std::uint32_t kTypeMask = 0170000;
    static constexpr std::uint32_t kFolder = 0040000;
    static constexpr std::uint32_t kRegular = 0100000;
    static constexpr std::uint32_t kLink = 0120000;

    bool isFolder() const { return (mode & kTypeMask) == kFolder; }
    bool isLink() const { return (mode & kTypeMask) == kLink; }
    bool isSameFile(const EntryStatus& other) const { return device == other.device && inode == other.inode; }
};

// Of the entry `name` in the folder `at` (links not followed), or of `at`
// itself with an empty name. Nothing (errno set) when it cannot be read.
std::optional<EntryStatus> StatusAt(NativeHandle at, const char* name);
// The same with links followed: of what the entry leads to.
std::optional<EntryStatus> FollowedStatusAt(NativeHandle at, const char* name);

// How a folder is opened: only to be named and reached again (O_PATH), or
// to be listed too.
enum class FolderUse { Reach, List };
enum class Links { Follow, DoNotFollow };

// The folder `name` in the open folder `at` ("." or "" for `at` itself, "a/b"
// for one further down), or the folder at the path `name` when `at` is
// kNoHandle. With Links::DoNotFollow an entry that is a link is not opened
// (ELOOP or ENOTDIR); links on the way are followed either way. Nothing,
// errno set, when it cannot be opened as a folder.
UniqueHandle OpenFolderAt(NativeHandle at, const std::string& name, FolderUse use, Links links);

// A second handle of what handle refers to.
UniqueHandle CopyHandle(NativeHandle handle);

// The kind of an entry as a folder's listing tells it; Unknown where the
// file system does not say (the entry is then asked with StatusAt).
enum class ListedKind { Unknown, Folder, Link, Other };

// Calls visit(name, kind) for each entry of the open folder ("." and ".."
// left out) until visit returns false. False (errno set) when the folder
// cannot be listed that far.
bool ListFolder(NativeHandle folder, const std::function<bool(std::string name, ListedKind kind)>& visit);

// Makes the folder `name` in `at` (EEXIST when something has that name);
// removes the empty folder `name` from `at`. False, errno set, on failure.
bool MakeFolderAt(NativeHandle at, const std::string& name);
bool RemoveFolderAt(NativeHandle at, const std::string& name);
// Deletes the entry `name` of `at` that is no folder: a file, a special file
// or a link (a link to a folder, a junction or a mount point as the link
// alone), read-only or not. A folder stays (EISDIR). False, errno set, on
// failure.
bool DeleteEntryAt(NativeHandle at, const std::string& name);
// Sets the permission bits of what handle refers to (an O_PATH descriptor
// too). On Windows only the owner's write bit counts: without it the entry
// is marked read-only.
bool SetModeOf(NativeHandle handle, std::uint32_t mode);

} // namespace vexelto
