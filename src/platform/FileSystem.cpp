#include "platform/FileSystem.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vexelto {

namespace {

FileStatus StatusOf(const struct stat& info)
{
    FileStatus status;
    status.kind = S_ISREG(info.st_mode)   ? FileStatus::Kind::Regular
                  : S_ISDIR(info.st_mode) ? FileStatus::Kind::Folder
                                          : FileStatus::Kind::Other;
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
    return status;
}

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
    return !S_ISDIR(info.st_mode);
}

} // namespace

FileStatus StatPath(const std::string& path)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return {};
    return StatusOf(info);
}

std::vector<std::string> ListNonFolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && IsListedAsFile(dir.get(), *entry))
            names.push_back(name);
    }
    return names;
}

std::string CurrentFolder()
{
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace vexelto
