#include "platform/Trash.h"

#include "platform/linux/Posix.h"
#include "platform/FileSystem.h"
#include "platform/FolderTree.h"
#include "platform/NativePath.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <pwd.h>

namespace vexelto {

namespace {

constexpr int kMostNumbers = 10000;
// The longest extension a cut name keeps: ".png" or ".jpeg", not the tail of
// a name that merely holds a dot.
constexpr std::size_t kLongestExtension = 16;

struct Trash {
    std::string path;     // the trash folder
    std::string topdir;   // what the info path is relative to; empty: absolute
    UniqueHandle files;
    UniqueHandle info;
};

// Whether `name` in the open folder `at` is the entry `expected` (the same
// file, and of the same kind).
bool IsEntry(int at, const std::string& name, const EntryStatus& expected)
{
    const std::optional<EntryStatus> now = StatusAt(at, name.c_str());
    return now && now->isSameFile(expected) && (now->mode & S_IFMT) == (expected.mode & S_IFMT);
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return home;
    const passwd* user = ::getpwuid(::getuid());
    return user && user->pw_dir && *user->pw_dir == '/' ? user->pw_dir : std::string();
}

// $XDG_DATA_HOME/Trash; a relative XDG_DATA_HOME counts as unset. Empty when
// there is no home folder either.
std::string HomeTrashPath()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return AbsoluteCleanPath(data, std::string()) + "/Trash";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : AbsoluteCleanPath(home, std::string()) + "/.local/share/Trash";
}

// The mount the folder lies on, or would lie on once made: that of the
// nearest folder on its way that exists.
std::optional<std::uint64_t> MountOfNearest(std::string path)
{
    for (;;) {
        const UniqueHandle folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder) {
            const std::optional<EntryStatus> status = StatusAt(folder.get(), "");
            return status ? std::optional(status->mount) : std::nullopt;
        }
        if (path == "/" || path.empty())
            return std::nullopt;
        path = FolderOf(path);
    }
}

// A folder of the trash, made (mode 0700) when missing; never a link, and
// with ownOnly, only one that belongs to this user.
UniqueHandle TrashFolderAt(int parent, const std::string& name, bool ownOnly)
{
    if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
        return UniqueHandle();
    UniqueHandle folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder && ownOnly) {
        const std::optional<EntryStatus> status = StatusAt(folder.get(), "");
        if (!status || status->owner != ::geteuid()) {
            errno = status ? EPERM : errno;
            return UniqueHandle();
        }
    }
    return folder;
}

// The home folder's trash with its missing folders made.
bool MakeFolders(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) || (errno = ENOTDIR, false);
    if (errno != ENOENT || path == "/")
        return false;
    if (!MakeFolders(FolderOf(path)))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Whether the trash could be opened; failure and errno tell why not.
bool OpenFilesAndInfo(Trash& trash, int folder, bool ownOnly, std::string& failure)
{
    trash.files = TrashFolderAt(folder, "files", ownOnly);
    if (!trash.files) {
        failure = trash.path + "/files";
        return false;
    }
    trash.info = TrashFolderAt(folder, "info", ownOnly);
    if (!trash.info) {
        failure = trash.path + "/info";
        return false;
    }
    return true;
}

bool OpenHomeTrash(Trash& trash, std::string& failure)
{
    trash.path = HomeTrashPath();
    failure = trash.path;
    if (!MakeFolders(trash.path))
        return false;
    const UniqueHandle folder(::open(trash.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder && OpenFilesAndInfo(trash, folder.get(), false, failure);
}

// The highest folder above `folder` (a real path) on the same mount.
std::string TopOfMount(std::string folder, std::uint64_t mount)
{
    while (folder != "/") {
        const std::optional<EntryStatus> status = StatusAt(AT_FDCWD, folder.c_str());
        if (!status || status->mountRoot)
            break;
        const std::optional<EntryStatus> up = StatusAt(AT_FDCWD, FolderOf(folder).c_str());
        if (!up || up->mount != mount)
            break;
        folder = FolderOf(folder);
    }
    return folder;
}

bool OpenTopdirTrash(Trash& trash, const std::string& topdir, std::uint64_t mount, std::string& failure)
{
    const std::string uid = std::to_string(::geteuid());
    const std::string prefix = topdir == "/" ? std::string() : topdir;
    trash.topdir = topdir;
    failure = topdir;
    const UniqueHandle top(::open(topdir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::optional<EntryStatus> topStatus = top ? StatusAt(top.get(), "") : std::nullopt;
    if (!topStatus)
        return false;
    if (topStatus->mount != mount) {
        errno = EXDEV;
        return false;
    }
    // The administrator's shared trash, when it is sound: a sticky folder, not a link.
    const UniqueHandle shared(::openat(top.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const std::optional<EntryStatus> sharedStatus = shared ? StatusAt(shared.get(), "") : std::nullopt;
    if (sharedStatus && (sharedStatus->mode & S_ISVTX)) {
        trash.path = prefix + "/.Trash/" + uid;
        if (const UniqueHandle own = TrashFolderAt(shared.get(), uid, true);
            own && OpenFilesAndInfo(trash, own.get(), true, failure))
            return true;
    }
    trash.path = prefix + "/.Trash-" + uid;
    failure = trash.path;
    const UniqueHandle own = TrashFolderAt(top.get(), ".Trash-" + uid, true);
    return own && OpenFilesAndInfo(trash, own.get(), true, failure);
}

// The real path of an opened folder.
std::string PathOf(int fd)
{
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink(ProcFdPath(fd).c_str(), buffer.data(), buffer.size());
    if (length <= 0 || std::size_t(length) >= buffer.size() || buffer.front() != '/')
        return {};
    buffer.resize(std::size_t(length));
    return buffer;
}

std::string DeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) ? text : "";
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += std::size_t(written);
    }
    return true;
}

// The info file, written and synced; false (errno set) when that fails.
bool WriteInfo(const Trash& trash, const std::string& infoName, const std::string& original)
{
    UniqueHandle info(::openat(trash.info.get(), infoName.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!info)
        return false;
    const std::string text =
        "[Trash Info]\nPath=" + TrashInfoPath(original) + "\nDeletionDate=" + DeletionDate() + "\n";
    if (WriteAll(info.get(), text) && ::fsync(info.get()) == 0 && ::close(info.release()) == 0
        && ::fsync(trash.info.get()) == 0)
        return true;
    const int error = errno;
    ::unlinkat(trash.info.get(), infoName.c_str(), 0);
    errno = error;
    return false;
}

// NAME in the trash, numbered from the second try on (NAME.2), and short
// enough that NAME.trashinfo is still a name: a long name is cut before its
// extension. The whole original path is in the info file.
std::string TrashName(const std::string& name, int number)
{
    const std::string numbered = number == 1 ? std::string() : "." + std::to_string(number);
    constexpr std::size_t kRoom = NAME_MAX - (sizeof ".trashinfo" - 1);
    if (name.size() + numbered.size() <= kRoom)
        return name + numbered;
    const std::size_t dot = name.find_last_of('.');
    const bool keepsExtension = dot != std::string::npos && dot > 0 && name.size() - dot <= kLongestExtension;
    const std::string extension = keepsExtension ? name.substr(dot) : std::string();
    return NameStart(name, kRoom - numbered.size() - extension.size()) + extension + numbered;
}

} // namespace

std::string TrashInfoPath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                           || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            encoded += char(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

namespace {

// Moves `name` of the open folder `parent` (item: its absolute path, for
// messages) into the trash on its mount. With `expected`, only that entry
// (device and inode) goes: another one found there once moved is put back.
TrashMove MoveEntryToTrash(int parent, const std::string& name, const std::string& item,
                           const EntryStatus* expected)
{
    const std::optional<EntryStatus> parentStatus = StatusAt(parent, "");
    if (!parentStatus || !StatusAt(parent, name.c_str()))
        return TrashMove::With(TrashMove::Outcome::Failed, item, errno);
    const std::string realParent = PathOf(parent);
    if (realParent.empty())
        return TrashMove::With(TrashMove::Outcome::Failed, item, ENOENT);
    const std::string original = (realParent == "/" ? std::string() : realParent) + "/" + name;

    // A rename stays on one mount: the trash must lie on the item's.
    Trash trash;
    std::string failure;
    const std::string homeTrash = HomeTrashPath();
    const bool home = !homeTrash.empty() && MountOfNearest(homeTrash + "/files") == parentStatus->mount;
    const bool opened = home ? OpenHomeTrash(trash, failure)
                             : OpenTopdirTrash(trash, TopOfMount(realParent, parentStatus->mount),
                                               parentStatus->mount, failure);
    if (!opened)
        return TrashMove::With(TrashMove::Outcome::NoTrash, failure, errno);
    std::string infoPath = original;
    if (!trash.topdir.empty())
        infoPath = trash.topdir == "/" ? original.substr(1) : original.substr(trash.topdir.size() + 1);

    for (int number = 1; number <= kMostNumbers; ++number) {
        const std::string trashName = TrashName(name, number);
        const std::string infoName = trashName + ".trashinfo";
        if (!WriteInfo(trash, infoName, infoPath)) {
            if (errno == EEXIST)
                continue;
            return TrashMove::With(TrashMove::Outcome::Failed, trash.path + "/info/" + infoName, errno);
        }
        const int error = RenameWithoutReplacing(parent, name.c_str(), trash.files.get(), trashName.c_str());
        if (error == 0) {
            if (expected && !IsEntry(trash.files.get(), trashName, *expected)) {
                // Put back what took the chosen one's place; should that fail,
                // it stays in the trash with its record, to be restored there.
                if (RenameWithoutReplacing(trash.files.get(), trashName.c_str(), parent, name.c_str()) == 0)
                    ::unlinkat(trash.info.get(), infoName.c_str(), 0);
                return TrashMove::With(TrashMove::Outcome::Failed, item, ESTALE);
            }
            ::fsync(trash.files.get());
            TrashMove moved = TrashMove::With(TrashMove::Outcome::Moved, std::string(), 0);
            moved.trashedAs = trash.path + "/files/" + trashName;
            return moved;
        }
        ::unlinkat(trash.info.get(), infoName.c_str(), 0);
        if (error != EEXIST)
            return TrashMove::With(TrashMove::Outcome::Failed, item, error);
    }
    return TrashMove::With(TrashMove::Outcome::Failed, trash.path + "/files/" + name, EEXIST);
}

} // namespace

TrashMove MoveToTrash(const std::string& path)
{
    const std::string item = AbsoluteCleanPath(path, CurrentFolder());
    const std::string name = NameOf(item);
    if (path.empty() || name.empty())
        return TrashMove::With(TrashMove::Outcome::Failed, item, EINVAL);
    const UniqueHandle parent(::open(FolderOf(item).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent)
        return TrashMove::With(TrashMove::Outcome::Failed, item, errno);
    return MoveEntryToTrash(parent.get(), name, item, nullptr);
}

TrashMove MoveToTrash(const ChosenFolder& chosen)
{
    if (!chosen.status() || chosen.name().empty())
        return TrashMove::With(TrashMove::Outcome::Failed, chosen.path(), chosen.status() ? EINVAL : ENOENT);
    return MoveEntryToTrash(chosen.parent(), chosen.name(), chosen.path(), &*chosen.status());
}

} // namespace vexelto
