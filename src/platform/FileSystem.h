#pragma once

// File-system queries that work on names as bytes: Linux names need not be
// valid UTF-8, and a name that went through a QString could not be opened
// again. Paths are in the file system's encoding.

#include "platform/Descriptors.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexelto {

// A modification time, to the nanosecond where the file system keeps one.
struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    auto operator<=>(const FileTime&) const = default;

    // Rounded up to a whole multiple of step nanoseconds (0: as it is).
    FileTime roundedUp(std::int64_t step) const
    {
        constexpr std::int64_t kSecond = 1'000'000'000;
        if (step == 0 || (seconds * kSecond + nanoseconds) % step == 0)
            return *this;
        const std::int64_t total = (seconds * kSecond + nanoseconds) / step * step + step;
        return {total / kSecond, total % kSecond};
    }
};

struct FileStatus {
    enum class Kind { Missing, Regular, Folder, Other };
    Kind kind = Kind::Missing;
    std::uint64_t size = 0;
    // Together they name the file itself, whatever path or link reaches it.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FileTime modified;

    bool exists() const { return kind != Kind::Missing; }
    bool isSameFile(const FileStatus& other) const
    {
        return exists() && other.exists() && device == other.device && inode == other.inode;
    }
};

// What path names, symbolic links followed, also for a path longer than
// the system takes whole (see LongPath.h). The file is never opened, so a
// FIFO or a device cannot block the caller (Windows opens it to ask, for
// its attributes only, and never a device path such as "\\.\COM1").
FileStatus StatPath(const std::string& path);
// The same for the entry name in the opened folder.
FileStatus StatAt(NativeHandle folder, const std::string& name);

// The same, and whether path itself is a symbolic link, in one question to
// the system where it is not.
struct PathStatus {
    FileStatus followed;
    bool isLink = false;
};
PathStatus StatPathAndLink(const std::string& path);

// Names of the entries of folder that are not folders (links followed: a link
// to a folder is a folder, a dangling link is left out), hidden ones included,
// "." and ".." never, in the order the file system gives them. Those read
// before the folder could not be read further; error, when given, receives
// why (an errno value) or 0.
std::vector<std::string> ListNonFolderEntries(const std::string& folder, int* error = nullptr);

// One entry of a folder as a file view shows it: what it is, its size and
// date, links followed (one that leads nowhere is Missing).
struct FolderEntry {
    std::string name;
    FileStatus status;
    bool isLink = false;
};

// Every entry of folder but "." and "..", by its bytes, in the order the file
// system gives them; error as for ListNonFolderEntries.
std::vector<FolderEntry> ListFolderEntries(const std::string& folder, int* error = nullptr);

// Gives the entry `from` the path `to` unless something already has it
// (EEXIST). 0 or the errno value.
int RenameWithoutReplacing(const std::string& from, const std::string& to);

// Creates folder and every missing folder above it, from the outermost
// inwards (mode 0777 less the umask); true when it exists as a folder then.
// error, when given, receives why it does not (an errno value) or 0.
bool CreateFolders(const std::string& folder, int* error = nullptr);

// The current folder; empty when it cannot be told.
std::string CurrentFolder();

// The whole content of the file at path, or of standard input, read to its
// end however long the writer of a pipe takes; nothing when it cannot be
// opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);
std::optional<std::string> ReadStandardInput();

// Whether names in folder are looked up without regard to letter case, so
// that "A.bmp" and "a.bmp" are one file: FAT, exFAT, NTFS and SMB shares,
// ext4 and f2fs folders with case folding, and any other file system (FUSE)
// that shows it: an entry found under its name with the case swapped, or,
// in a folder without a telling entry, a probe file made and removed.
bool IsCaseInsensitiveFolder(const std::string& folder);

// For tests: folder counts as case-insensitive while the object lives (the
// machines that run the tests seldom have such a file system).
class ScopedCaseInsensitiveFolder {
public:
    explicit ScopedCaseInsensitiveFolder(std::string folder);
    ~ScopedCaseInsensitiveFolder();
    // Whether a living object declares folder so.
    static bool isDeclared(const std::string& folder);
    ScopedCaseInsensitiveFolder(const ScopedCaseInsensitiveFolder&) = delete;
    ScopedCaseInsensitiveFolder& operator=(const ScopedCaseInsensitiveFolder&) = delete;

private:
    std::string m_folder;
};

} // namespace vexelto
