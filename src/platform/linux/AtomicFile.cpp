#include "platform/AtomicFile.h"

#include "platform/FileFaults.h"
#include "platform/linux/PathAt.h"
#include "platform/linux/Posix.h"
#include "platform/NativePath.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexelto {

struct StagedFile::Existing : stat {};

namespace {

std::string RandomSuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::array<unsigned char, 6> random{};
    if (::getrandom(random.data(), random.size(), 0) != ssize_t(random.size())) {
        static std::atomic<unsigned> counter{0};
        const unsigned mixed = counter.fetch_add(1) * 2654435761u ^ unsigned(::getpid());
        for (std::size_t i = 0; i < random.size(); ++i)
            random[i] = static_cast<unsigned char>(mixed >> (4 * i));
    }
    std::string suffix;
    for (const unsigned char r : random)
        suffix += kLetters[r % (sizeof kLetters - 1)];
    return suffix;
}

// The process umask without changing it (umask() would race other threads);
// read once, as nothing here changes it.
mode_t CurrentUmask()
{
    static const mode_t umask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Umask:", 0) == 0)
                return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        return mode_t{022};
    }();
    return umask;
}

// The system call, unless a test made this step fail (see FileFaults.h).
template <typename Call>
auto Step(FileStep step, const std::string& path, Call call) -> decltype(call())
{
    if (const int error = InjectedFileFault(step, path)) {
        errno = error;
        return -1;
    }
    return call();
}

// The rule the kernel applies with protected_symlinks: in a sticky folder that
// everybody may write, only links of the follower or of the folder's owner
// are followed. Anyone could have planted another one to aim our write at a
// file of ours.
bool MayFollowLink(const std::string& link, const struct stat& linkInfo)
{
    const PathAt at(FolderOf(link));
    struct stat folder {};
    if (!at || ::fstatat(at.folder(), at.name(), &folder, 0) != 0)
        return true; // the write itself will fail
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folder.st_uid;
}

// Whether an unnamed file (O_TMPFILE) can be given a name: through its
// /proc/self/fd entry, which needs no privilege.
bool ProcFdUsable()
{
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

// The rename would replace even a file that cannot be written; a file marked
// read-only (for everyone, so for root too) stays as it is.
int RefusalToReplace(int folderFd, const std::string& name, const struct stat& existing)
{
    if ((existing.st_mode & 0222) == 0)
        return EACCES;
    if (::faccessat(folderFd, name.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

} // namespace

std::string ResolveWriteTarget(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        const PathAt at(current);
        struct stat info {};
        if (!at || ::fstatat(at.folder(), at.name(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode))
            return current;
        if (!MayFollowLink(current, info))
            throw FileWriteError(path, EACCES, FileWriteError::Kind::ForeignLink);
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(at.folder(), at.name(), target.data(), target.size());
        if (length <= 0 || std::size_t(length) >= target.size())
            throw FileWriteError(path, length < 0 ? errno : ENAMETOOLONG);
        target.resize(std::size_t(length));
        current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
    }
    throw FileWriteError(path, ELOOP);
}

StagedFile::StagedFile(const std::string& path) : m_path(path)
{
    // Messages name the path asked for; the work happens at the link's target.
    const std::string target = ResolveWriteTarget(path);
    m_folder = FolderOf(target);
    m_name = NameOf(target);
    // O_PATH: a folder we may write into but not list is still a target.
    const PathAt folder(m_folder);
    if (!folder)
        fail(folder.error());
    m_folderFd = UniqueHandle(::openat(folder.folder(), folder.name(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!m_folderFd)
        fail(errno);
    replaceableTarget(); // refused before any work
    // A file without a name where the file system can make one: nothing is
    // left behind by a crash, and the folder is touched only once, when the
    // file is put in place.
    if (ProcFdUsable()) {
        m_fd = UniqueHandle(::openat(m_folderFd.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (!m_fd && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            fail(errno);
        m_anonymous = bool(m_fd);
    }
    if (m_anonymous)
        return;
    const int error = takeTempName([&](const std::string& name) {
        m_fd = UniqueHandle(::openat(m_folderFd.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        return m_fd ? 0 : -1;
    });
    if (error != 0)
        fail(error);
}

std::string StagedFile::nextTempName() const
{
    // Hidden, so that a crash mid-write leaves nothing matching "*.bmp".
    std::string name(1, '.');
    name += NameStart(m_name, NAME_MAX - 8); // "." + stem + ".XXXXXX" is still a name
    name += '.';
    name += RandomSuffix();
    return name;
}

// What has the target's name now: nothing, or a regular file that may be
// replaced. Anything else throws: a file marked read-only, and what is not a
// regular file. A link found here appeared after the target was resolved: it
// is refused too, not followed.
std::optional<StagedFile::Existing> StagedFile::replaceableTarget() const
{
    Existing existing {};
    if (::fstatat(m_folderFd.get(), m_name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        fail(errno);
    }
    if (!S_ISREG(existing.st_mode))
        throw FileWriteError(m_path, EEXIST, FileWriteError::Kind::NotRegularFile);
    if (const int refusal = RefusalToReplace(m_folderFd.get(), m_name, existing))
        fail(refusal);
    return existing;
}

// The finished file keeps the mode, owner and group of the file it replaces,
// or gets the usual mode (the temporary file is 0600). Never the set-user-id,
// set-group-id or sticky bit: a copied set-user-id bit on a file of new
// contents is a hole.
int StagedFile::takeOwnerAndMode(const Existing* replacing, Replaced& replaced)
{
    replaced = Replaced();
    if (replacing) {
        struct stat now {};
        if (::fstat(m_fd.get(), &now) == 0 && (now.st_uid != replacing->st_uid || now.st_gid != replacing->st_gid)
            && ::fchown(m_fd.get(), replacing->st_uid, replacing->st_gid) != 0) {
            ::fchown(m_fd.get(), uid_t(-1), replacing->st_gid); // the group at least, where we are in it
            replaced.ownerLost = true;
            replaced.oldOwner = replacing->st_uid;
        }
    }
    const mode_t mode = replacing ? (replacing->st_mode & 0777) : (0666 & ~CurrentUmask());
    return ::fchmod(m_fd.get(), mode) == 0 ? 0 : errno;
}

// Gives the file the target's name, by the rules for what has it now. A new
// name cannot replace a file that appears just then: that one is judged in
// turn, as one found there.
int StagedFile::putInPlace(Replaced& replaced)
{
    constexpr int kMostTries = 100; // files that keep appearing and vanishing
    for (int attempt = 0; attempt < kMostTries; ++attempt) {
        const std::optional<Existing> existing = replaceableTarget();
        if (const int error = takeOwnerAndMode(existing ? &*existing : nullptr, replaced))
            return error;
        const int error = existing ? renameOverTarget() : nameAsNew();
        if (existing || error != EEXIST)
            return error;
    }
    return EEXIST;
}

// An unnamed file gets a name through its /proc entry.
int StagedFile::linkAs(const std::string& name)
{
    const std::string self = ProcFdPath(m_fd.get());
    return Step(FileStep::Rename, m_path, [&] {
        return ::linkat(AT_FDCWD, self.c_str(), m_folderFd.get(), name.c_str(), AT_SYMLINK_FOLLOW);
    });
}

// The target's name for a file where there is none: EEXIST when one took it.
int StagedFile::nameAsNew()
{
    if (m_anonymous)
        return linkAs(m_name) == 0 ? 0 : errno;
    const int result = Step(FileStep::Rename, m_path, [&] {
        errno = RenameWithoutReplacing(m_folderFd.get(), m_tempName.c_str(), m_folderFd.get(), m_name.c_str());
        return errno == 0 ? 0 : -1;
    });
    if (result != 0)
        return errno;
    m_tempName.clear();
    return 0;
}

// Over the file at the target's name, by way of a temporary name.
int StagedFile::renameOverTarget()
{
    if (m_anonymous) {
        if (const int error = takeTempName([this](const std::string& name) { return linkAs(name); }))
            return error;
    }
    if (Step(FileStep::Rename, m_path, [&] {
            return ::renameat(m_folderFd.get(), m_tempName.c_str(), m_folderFd.get(), m_name.c_str());
        }) != 0)
        return errno; // the destructor removes the temporary name
    m_tempName.clear();
    return 0;
}

StagedFile::~StagedFile()
{
    if (!m_tempName.empty())
        ::unlinkat(m_folderFd.get(), m_tempName.c_str(), 0);
}

void StagedFile::resize(std::uint64_t size)
{
    if (size == 0)
        return;
    const int result = Step(FileStep::Write, m_path, [&] { return ::fallocate(m_fd.get(), 0, 0, off_t(size)); });
    if (result == 0)
        return;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        fail(errno);
    // A file system that cannot reserve space: at least the size is right.
    if (::ftruncate(m_fd.get(), off_t(size)) != 0)
        fail(errno);
}

void StagedFile::write(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    const std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t written = Step(FileStep::Write, m_path, [&] { return ::pwrite(m_fd.get(), data, size, off_t(offset)); });
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        data += written;
        offset += std::uint64_t(written);
        size -= std::size_t(written);
    }
}

void StagedFile::read(std::uint64_t offset, std::span<std::uint8_t> bytes)
{
    std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t got = ::pread(m_fd.get(), data, size, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            fail(got < 0 ? errno : EIO);
        data += got;
        offset += std::uint64_t(got);
        size -= std::size_t(got);
    }
}

void StagedFile::startWriteBack()
{
    // Only a hint: where it cannot be given, commit() waits a little longer.
    ::sync_file_range(m_fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

void StagedFile::syncData()
{
    std::call_once(m_synced, [this] {
        // Some file systems cannot sync at all: not a failure to write.
        if (Step(FileStep::Sync, m_path, [&] { return ::fdatasync(m_fd.get()); }) != 0 && errno != EINVAL
            && errno != ENOTSUP)
            m_syncError = errno;
    });
}

// A file system with coarse times (exFAT here keeps whole seconds, FAT even
// ones) cuts the time down: the BMP file would look older than its PNG file
// for good, and every --newer run would convert it again. Rounded up to what
// the file system keeps, it stays not older. An errno value, or 0.
int StagedFile::stampModified() const
{
    const FileTime time = *m_modified;
    for (const std::int64_t step : {std::int64_t{0}, std::int64_t{1'000'000'000}, std::int64_t{2'000'000'000}}) {
        const FileTime wanted = time.roundedUp(step);
        // The access time set too: exFAT through FUSE sets the modification
        // time to now when the access time is left out.
        const timespec times[2] = {{0, UTIME_NOW}, {time_t(wanted.seconds), long(wanted.nanoseconds)}};
        struct stat kept {};
        if (::futimens(m_fd.get(), times) != 0 || ::fstat(m_fd.get(), &kept) != 0)
            return errno;
        if (FileTime{kept.st_mtim.tv_sec, kept.st_mtim.tv_nsec} >= time)
            break;
    }
    return 0;
}

void SyncFolder(const std::string& folder)
{
    const PathAt at(folder);
    if (!at)
        throw FileWriteError(folder, at.error());
    const UniqueHandle fd(::openat(at.folder(), at.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        throw FileWriteError(folder, errno);
    const int result = Step(FileStep::Sync, folder, [&] { return ::fsync(fd.get()); });
    const int error = result != 0 && errno != EINVAL && errno != ENOTSUP ? errno : 0;
    if (error != 0)
        throw FileWriteError(folder, error);
}

} // namespace vexelto
