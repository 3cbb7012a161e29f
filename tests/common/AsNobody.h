#pragma once

#include "common/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// For tests that run a program as nobody (user and group 65534), which takes
// root. The build folder may lie where nobody cannot go (a clone under /root,
// or below a private mktemp -d folder): the program then runs from a copy in
// a folder of the test.

constexpr uid_t kNobody = 65534;

// Whether nobody may run path, or enter it when it is a folder (every folder
// on the way searchable too), asked of a child process that has become nobody.
inline bool NobodyCanRun(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        ::_exit(dropped && ::access(bytes.constData(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct ProgramForNobody {
    QString path;     // the program, or a copy of it, that nobody can run
    QString unusable; // else why there is none
};

// program itself where nobody can run it, else a copy in folder.
inline ProgramForNobody ProgramNobodyCanRun(const QString& program, const TempDir& folder)
{
    if (NobodyCanRun(program))
        return {program, {}};
    const QString copy = folder.file(QFileInfo(program).fileName());
    if (::chmod(QFile::encodeName(folder.path()).constData(), 0755) != 0 || !QFile::copy(program, copy)
        || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0)
        return {{}, QStringLiteral("cannot copy %1 into %2").arg(program, folder.path())};
    if (!NobodyCanRun(copy))
        return {{}, QStringLiteral("nobody cannot reach %1, nor the temporary folder %2").arg(program, folder.path())};
    return {copy, {}};
}

// For a test in the process itself: the calling thread, and every thread it
// starts while this lives, meets the file system as nobody (a root caller
// also loses its right to pass over permissions); threads already running
// stay as they were. Takes root; active() tells whether it took effect.
class FileSystemAsNobody {
public:
    FileSystemAsNobody()
    {
        if (::geteuid() != 0)
            return;
        ::setfsgid(kNobody);
        ::setfsuid(kNobody);
        m_active = ::setfsuid(kNobody) == int(kNobody);
    }
    ~FileSystemAsNobody()
    {
        if (::geteuid() != 0)
            return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    FileSystemAsNobody(const FileSystemAsNobody&) = delete;
    FileSystemAsNobody& operator=(const FileSystemAsNobody&) = delete;

    bool active() const { return m_active; }

private:
    bool m_active = false;
};
