#pragma once

#include <QByteArray>
#include <QString>

#ifdef _WIN32
// Windows has no mode bits to take away: nothing is locked there, and the
// tests that need a locked folder skip.
class LockedFolder {
public:
    explicit LockedFolder(const QString&) {}
    bool locked() const { return false; }
};
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a folder unwritable for the test's lifetime: read-only mode, and for
// a user who writes there all the same (root), the immutable flag. Nothing in
// the folder can then be created, renamed or deleted.
class LockedFolder {
public:
    explicit LockedFolder(const QString& path) : m_path(path.toLocal8Bit())
    {
        ::chmod(m_path.constData(), 0555);
        if (::access(m_path.constData(), W_OK) != 0) {
            m_locked = true;
            return;
        }
        m_immutable = m_locked = SetImmutable(true);
    }
    ~LockedFolder()
    {
        if (m_immutable)
            SetImmutable(false);
        ::chmod(m_path.constData(), 0755);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    bool locked() const { return m_locked; }
    // Only the flag keeps the folder's owner out (the owner may change the mode).
    bool immutable() const { return m_immutable; }

private:
    bool SetImmutable(bool on) const
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray m_path;
    bool m_locked = false;
    bool m_immutable = false;
};
#endif
