#pragma once

#include <QByteArray>

#include <string>
#include <vector>

#include <sys/resource.h>

// Deletes path, however deep, when the object goes.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(std::string path) : m_path(std::move(path)) {}
    ~RemovedAtEnd();
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

private:
    std::string m_path;
};

// A chain of folders far deeper than a path may be long, made with
// mkdirat/openat (no call sees more than one name), with a file at the
// bottom; removed (by the program's own deletion, the only one that reaches
// that deep) when the object goes.
class DeepTree {
public:
    // levels folders named `name`, one inside the other, in a new folder
    // top; the file fileName with bytes in the deepest.
    DeepTree(std::string top, int levels, const std::string& name, const std::string& fileName,
             const QByteArray& bytes);
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    const std::string& top() const { return m_top; }
    // The names from top down to the deepest folder.
    const std::vector<std::string>& names() const { return m_names; }

private:
    std::string m_top;
    std::vector<std::string> m_names;
    RemovedAtEnd m_removal{m_top};
};

// The bytes of the file at names (folders, then the file) below top, reached
// name by name however deep; empty when it is not there.
QByteArray ReadBelow(const std::string& top, const std::vector<std::string>& names);

// Lowers the soft limit of open files to at most `limit` (the usual 1,024)
// for the object's life, so a test sees what most machines allow.
class ScopedFileLimit {
public:
    explicit ScopedFileLimit(rlim_t limit = 1024);
    ~ScopedFileLimit();
    ScopedFileLimit(const ScopedFileLimit&) = delete;
    ScopedFileLimit& operator=(const ScopedFileLimit&) = delete;

private:
    rlimit m_before {};
};
