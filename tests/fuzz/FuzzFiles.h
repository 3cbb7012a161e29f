#pragma once

// Files for fuzz targets whose code under test reads or writes a file: one
// folder per process in TMPDIR (scripts/fuzz.sh puts that on a memory file
// system), else in /dev/shm, so that a run spends its time in the parser
// rather than on the disk.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzing {

inline const std::string& FuzzFolder()
{
    // Never destroyed: the exit handler below still needs it.
    static const std::string& folder = *new std::string([] {
        const char* tmp = std::getenv("TMPDIR");
        const char* base = tmp && *tmp ? tmp : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/vexelto-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }());
    static const int removeAtExit = std::atexit([] { std::filesystem::remove_all(FuzzFolder()); });
    (void)removeAtExit;
    return folder;
}

inline std::string FuzzFilePath(const char* name)
{
    return FuzzFolder() + "/" + name;
}

// Replaces the file's content with the bytes, or aborts: a target that cannot
// set up its input would test nothing.
inline void WriteFuzzFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += std::size_t(n);
    }
    ::close(fd);
}

inline QByteArray ReadFuzzFile(const std::string& path)
{
    QByteArray bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// A finding: says what went wrong and aborts, which libFuzzer reports with
// the input.
[[noreturn]] inline void Fail(const QString& what)
{
    const QByteArray text = what.toUtf8() + '\n'; // NULs in it included
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
    std::abort();
}

} // namespace fuzzing
