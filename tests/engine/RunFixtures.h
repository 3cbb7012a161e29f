#pragma once

#include "common/TempDir.h"
#include "common/TestImages.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>

#include <functional>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// PNG bytes of a small image: a gradient seeded by `seed`, half transparent
// in its right part, so every file differs and compositing shows.
inline QByteArray TestPng(int seed, int width = 23, int height = 17)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor((x * 11 + seed * 37) % 256, (y * 13 + seed * 5) % 256,
                                             (x * y + seed) % 256, x > width / 2 ? 128 : 255));
    return PngBytes(image);
}

#ifndef _WIN32 // names as bytes, fork and process limits are Linux's
// Writes a file whose name is given as bytes (it need not be valid UTF-8);
// returns its path as bytes.
inline std::string WriteNative(const TempDir& dir, const std::string& name, const QByteArray& bytes)
{
    const std::string path = dir.path().toStdString() + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), std::size_t(bytes.size())) != bytes.size())
        throw std::runtime_error("cannot write test file " + path);
    ::close(fd);
    return path;
}

inline QByteArray ReadNative(const std::string& path)
{
    QFile file;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return QByteArray();
    return file.readAll();
}

// Runs body in a child process that may start no further thread (as an
// unprivileged user: root is exempt from the limit) and returns the child's
// exit status: 101 when an exception escaped body, -1 when the child died of
// a signal (std::terminate, a crash).
inline int ExitStatusWithoutThreads(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -2;
    if (child == 0) {
        const rlimit none{1, 1};
        if ((::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) || ::setrlimit(RLIMIT_NPROC, &none) != 0)
            ::_exit(100);
        try {
            ::_exit(body());
        } catch (...) {
            ::_exit(101); // an error that escaped the code under test
        }
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
#endif
