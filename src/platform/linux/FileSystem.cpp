/*
 * File-system helpers on Linux: turning stat results into FileStatus, listing folders, renaming
 * without replacing, creating a chain of folders, reading the current folder, reading whole files
 * or standard input, and deciding whether a folder treats letter case as the same. Paths go
 * through PathAt, which yields a folder handle plus a remaining name, so paths at or beyond
 * PATH_MAX still resolve. IsCaseInsensitiveFolder tries, in order, a declared scope, the
 * file-system type, the folder's casefold flag, the folder's own entries, and finally a probe
 * file, stopping at the first that gives an answer.
 */
#include "platform/FileSystem.h"

#include "platform/linux/Posix.h"
#include "platform/linux/PathAt.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/random.h>
#include <unistd.h>

namespace vexelto {

namespace {

FileStatus StatusOf(const struct stat& info)
{
    FileStatus status;
    // Links, devices, FIFOs and sockets all fall under Other.
    status.kind = S_ISREG(info.st_mode)   ? FileStatus::Kind::Regular
                  : S_ISDIR(info.st_mode) ? FileStatus::Kind::Folder
                                          : FileStatus::Kind::Other;
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
    // Seconds and nanoseconds are kept apart, so sub-second changes are not lost.
    status.modified = {static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
    return status;
}

// Deleter that lets a unique_ptr close the DIR stream on every way out.
struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The entry's type when the listing tells it, else by stat() through links.
bool IsListedAsFile(DIR* dir, const dirent& entry)
{
    if (entry.d_type == DT_REG)
        return true;
    if (entry.d_type == DT_DIR)
        return false;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry.d_name, &info, 0) != 0)
        return false; // a dangling link, or gone since the listing
    // Anything that is not a folder counts as a file here: devices and FIFOs too.
    return !S_ISDIR(info.st_mode);
}

// File systems that never tell letter case apart, and ones that do unless a
// folder asks for folding (which the folder's flags then say).
std::optional<bool> CaseInsensitiveByType(long type)
{
    // Compared as unsigned so the labels with the high bit set match however f_type carries them.
    switch (static_cast<unsigned long>(type)) {
    case 0x4d44:     // FAT (msdos, vfat)
    case 0x2011BAB0: // exFAT
    case 0x7366746e: // NTFS (ntfs3)
    case 0x5346544e: // NTFS (ntfs)
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2/3
    case 0x517B:     // SMB
        return true;
    case 0x58465342: // XFS
    case 0x9123683E: // Btrfs
    case 0x6969:     // NFS
    case 0x794c7630: // overlay
        return false;
    default:
        return std::nullopt;
    }
}

std::string SwappedCase(const std::string& name)
{
    std::string swapped = name;
    for (char& c : swapped) {
        const auto u = static_cast<unsigned char>(c);
        // Only ASCII letters change in the C locale: "Ab1" becomes "aB1".
        c = static_cast<char>(std::islower(u) ? std::toupper(u) : std::tolower(u));
    }
    return swapped;
}

bool HasAsciiLetter(const std::string& name)
{
    return std::any_of(name.begin(), name.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
}

// An entry whose name with the case swapped is not listed too: whether that
// other name finds a file tells the folder's rule.
std::optional<bool> CaseInsensitiveByEntries(int folderFd)
{
    // Its own descriptor, since listing moves the position of the one it reads.
    UniqueHandle listing(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing)
        return std::nullopt;
    std::vector<std::string> names;
    ListEntries(std::move(listing), [&](std::string name, unsigned char) {
        if (HasAsciiLetter(name))
            names.push_back(std::move(name));
        // Listing stops once 64 names with letters are gathered.
        return names.size() < 64;
    });
    for (const std::string& name : names) {
        const std::string swapped = SwappedCase(name);
        // When both spellings are listed, finding the swapped one proves nothing, so the next name
        // is tried.
        if (std::find(names.begin(), names.end(), swapped) != names.end())
            continue;
        struct stat info {};
        if (::fstatat(folderFd, swapped.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            return true;
        // Any other error leaves this name undecided and the next one is tried.
        if (errno == ENOENT)
            return false;
    }
    // Reached with no letter-bearing names, or when none of them gave an answer.
    return std::nullopt;
}

// A file of our own with a lower-case name, looked for in upper case.
bool CaseInsensitiveByProbe(int folderFd)
{
    // Random letters keep the probe name from clashing with a file already there; the process id
    // is the fallback.
    unsigned char random[4] = {};
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
        random[0] = static_cast<unsigned char>(::getpid());
    std::string name = ".vexelto-case-probe-";
    for (const unsigned char r : random)
        name += static_cast<char>('a' + r % 26);
    // O_EXCL makes sure the file found afterwards is the one made here and not an existing one.
    const int fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false; // cannot tell; writing there will likely fail anyway
    ::close(fd);
    struct stat info {};
    // The name is all lower case, so its swapped form is all upper case; if that finds the file,
    // the folder ignores case. The probe is removed either way.
    const bool insensitive = ::fstatat(folderFd, SwappedCase(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    ::unlinkat(folderFd, name.c_str(), 0);
    return insensitive;
}

} // namespace

FileStatus StatAt(NativeHandle folder, const std::string& name)
{
    struct stat info {};
    // An empty name or a failed stat gives the default FileStatus; links are followed.
    if (name.empty() || ::fstatat(folder, name.c_str(), &info, 0) != 0)
        return {};
    return StatusOf(info);
}

FileStatus StatPath(const std::string& path)
{
    const PathAt at(path);
    return at ? StatAt(at.folder(), at.name()) : FileStatus{};
}

PathStatus StatPathAndLink(const std::string& path)
{
    const PathAt at(path);
    struct stat info {};
    // Looks at the entry itself first, without following a link, to know whether it is one.
    if (path.empty() || !at || ::fstatat(at.folder(), at.name(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (!S_ISLNK(info.st_mode))
        return {StatusOf(info), false};
    // For a link, the target's status; a dangling link gives the default status with the link flag
    // still set.
    return {StatAt(at.folder(), at.name()), true};
}

namespace {

// Calls visit(dir, entry) for each entry of folder but "." and ".."; stores
// why the folder could not be read to the end in *error (0 when it was).
template <typename Visit>
void ForEachEntry(const std::string& folder, int* error, Visit visit)
{
    int failure = 0;
    // An empty folder means the current one.
    if (const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.empty() ? "." : folder.c_str())); !dir) {
        failure = errno;
    } else {
        for (;;) {
            // readdir returns null both at the end and on error; clearing errno first tells the
            // two apart, since only a real failure leaves it nonzero.
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry) {
                failure = errno;
                break;
            }
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                visit(dir.get(), *entry);
        }
    }
    if (error)
        *error = failure;
}

} // namespace

std::vector<std::string> ListNonFolderEntries(const std::string& folder, int* error)
{
    std::vector<std::string> names;
    ForEachEntry(folder, error, [&](DIR* dir, const dirent& entry) {
        if (IsListedAsFile(dir, entry))
            names.emplace_back(entry.d_name);
    });
    return names;
}

std::vector<FolderEntry> ListFolderEntries(const std::string& folder, int* error)
{
    std::vector<FolderEntry> entries;
    ForEachEntry(folder, error, [&](DIR* dir, const dirent& entry) {
        struct stat info {};
        // Status of the entry itself, so links can be reported as links.
        if (::fstatat(::dirfd(dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return; // gone since the listing
        FolderEntry listed;
        listed.name = entry.d_name;
        listed.isLink = S_ISLNK(info.st_mode);
        // A link carries its target's status; other entries reuse the one already read.
        listed.status = listed.isLink ? StatAt(::dirfd(dir), listed.name) : StatusOf(info);
        entries.push_back(std::move(listed));
    });
    return entries;
}

int RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    // Both paths resolve against the current folder.
    return RenameWithoutReplacing(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

bool CreateFolders(const std::string& folder, int* error)
{
    // The first folder that could not be made says why; later ones only
    // follow from it.
    int failure = 0;
    const auto make = [&failure](const std::string& path) {
        // An existing entry is not a failure here; whether it is a folder is judged at the end.
        if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST && failure == 0)
            failure = errno;
    };
    if (!folder.empty()) {
        // Searching from index 1 skips the leading "/" of an absolute path, so no empty path is
        // made: "/a/b/c" makes "/a" and "/a/b", then the whole path.
        for (std::size_t end = folder.find('/', 1); end != std::string::npos; end = folder.find('/', end + 1))
            make(folder.substr(0, end));
        make(folder);
    }
    // Success is judged by what stands at the path afterwards, not by the mkdir results.
    const bool made = !folder.empty() && StatPath(folder).kind == FileStatus::Kind::Folder;
    if (error)
        *error = made ? 0 : failure != 0 ? failure : folder.empty() ? ENOENT : ENOTDIR;
    return made;
}

std::string CurrentFolder()
{
    // Starts at 256 bytes and doubles on ERANGE until the size passes 1 MiB, then gives up with an
    // empty string.
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            // Trims the buffer to the terminator getcwd wrote.
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

std::optional<std::string> ReadToEnd(int fd)
{
    std::string content;
    // Reads in 64 KiB chunks until read returns 0; EINTR is retried, and any other error discards
    // what was read.
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0)
            return content;
        if (got < 0 && errno != EINTR)
            return std::nullopt;
        if (got > 0)
            content.append(chunk, std::size_t(got));
    }
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    const UniqueHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return file ? ReadToEnd(file.get()) : std::nullopt;
}

std::optional<std::string> ReadStandardInput()
{
    return ReadToEnd(STDIN_FILENO);
}

bool IsCaseInsensitiveFolder(const std::string& folder)
{
    // A folder declared through ScopedCaseInsensitiveFolder is taken at its word, before any
    // probing.
    if (ScopedCaseInsensitiveFolder::isDeclared(folder))
        return true;
    const PathAt at(folder.empty() ? "." : folder);
    const int fd = at ? ::openat(at.folder(), at.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd < 0)
        return false;
    std::optional<bool> insensitive;
    struct statfs system {};
    if (::fstatfs(fd, &system) == 0)
        insensitive = CaseInsensitiveByType(system.f_type);
    int flags = 0;
    // Asked only when the file-system type gave no answer.
    if (!insensitive && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
        insensitive = (flags & FS_CASEFOLD_FL) != 0;
    if (!insensitive)
        insensitive = CaseInsensitiveByEntries(fd);
    if (!insensitive)
        insensitive = CaseInsensitiveByProbe(fd);
    ::close(fd);
    // The probe always returns a value, so the optional is set by this point.
    return *insensitive;
}

} // namespace vexelto
