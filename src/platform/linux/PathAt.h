#pragma once

#include "platform/linux/Posix.h"

#include <string>

namespace vexelto {

// A path of any length, for the *at() calls. The system refuses a path of
// PATH_MAX bytes or more (ENAMETOOLONG), though a tree may be deeper than
// that: the leading folders of such a path are opened here a stretch at a
// time, each stretch shorter than PATH_MAX, and the rest is named below
// them. Resolved as the system resolves a whole path (links on the way
// followed). A shorter path is used as it is, below the current folder.
class PathAt {
public:
    explicit PathAt(const std::string& path);

    // False (error() says why) when the leading folders cannot be opened.
    explicit operator bool() const { return m_error == 0; }
    int error() const { return m_error; }

    int folder() const { return m_folder ? m_folder.get() : AT_FDCWD; }
    const char* name() const { return m_rest.c_str(); }

private:
    UniqueHandle m_folder;
    std::string m_rest;
    int m_error = 0;
};

} // namespace vexelto
