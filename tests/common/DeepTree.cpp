/*
 * Builds and reads a chain of folders deeper than any path may be long. It holds one directory
 * descriptor at a time and steps into each child with mkdirat and openat, so no call sees more
 * than one name, while Fd closes every descriptor it leaves behind. The DeepTree constructor makes
 * the chain and the file at its bottom, and ReadBelow walks the same names back down to read that
 * file. ScopedFileLimit saves the open-file limits, lowers the soft one, and restores both when it
 * goes.
 */
#include "DeepTree.h"

#include "platform/FolderTree.h"

#include <algorithm>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor when it goes.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

void Require(bool done, const std::string& what)
{
    if (!done)
        throw std::runtime_error("cannot make the deep tree: " + what);
}

} // namespace

DeepTree::DeepTree(std::string top, int levels, const std::string& name, const std::string& fileName,
                   const QByteArray& bytes)
    : m_top(std::move(top))
{
    // mkdir fails when top already exists, so the tree always starts in a fresh folder and a
    // leftover one throws.
    Require(::mkdir(m_top.c_str(), 0755) == 0, m_top);
    Fd at{::open(m_top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    Require(at.fd >= 0, m_top);
    for (int level = 0; level < levels; ++level) {
        Require(::mkdirat(at.fd, name.c_str(), 0755) == 0, "level " + std::to_string(level));
        Fd next{::openat(at.fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
        Require(next.fd >= 0, "level " + std::to_string(level));
        // After the swap, at holds the new child and next holds the parent, which next's
        // destructor closes at the end of the iteration; so only one folder stays open however
        // many levels there are.
        std::swap(at.fd, next.fd);
        m_names.push_back(name);
    }
    Fd file{::openat(at.fd, fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
    // A short write counts as failure, so the file holds either all of bytes or the constructor
    // throws.
    Require(file.fd >= 0 && ::write(file.fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size(), fileName);
}

RemovedAtEnd::~RemovedAtEnd()
{
    vexelto::DeleteFolderTree(m_path, true);
}

QByteArray ReadBelow(const std::string& top, const std::vector<std::string>& names)
{
    Fd at{::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    // The loop stops before the last name, which is the file. A failed open leaves at.fd at -1,
    // which ends the walk, keeps file at -1 and returns empty bytes; for example, names
    // {"a","b","f"} enters a, then b, then opens f.
    for (std::size_t i = 0; i + 1 < names.size() && at.fd >= 0; ++i) {
        Fd next{::openat(at.fd, names[i].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
        std::swap(at.fd, next.fd);
    }
    Fd file{at.fd >= 0 && !names.empty() ? ::openat(at.fd, names.back().c_str(), O_RDONLY | O_CLOEXEC) : -1};
    QByteArray bytes;
    char buffer[65536];
    for (ssize_t got; file.fd >= 0 && (got = ::read(file.fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    return bytes;
}

ScopedFileLimit::ScopedFileLimit(rlim_t limit)
{
    ::getrlimit(RLIMIT_NOFILE, &m_before);
    rlimit lowered = m_before;
    // min never raises the limit: a soft limit of 4096 becomes 1024, one of 256 stays 256, and the
    // hard limit is left as it was.
    lowered.rlim_cur = std::min(m_before.rlim_cur, limit);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
}

ScopedFileLimit::~ScopedFileLimit()
{
    ::setrlimit(RLIMIT_NOFILE, &m_before);
}
