#include "platform/LongPath.h"
#include "platform/linux/PathAt.h"

#include <climits>

namespace vexelto {

PathAt::PathAt(const std::string& path) : m_rest(path)
{
    while (m_rest.size() >= PATH_MAX) {
        // The longest stretch that ends at a "/" and is short enough (a name
        // is at most NAME_MAX, so there is one).
        const std::size_t cut = m_rest.rfind('/', PATH_MAX - 1);
        if (cut == std::string::npos || cut == 0) {
            m_error = ENAMETOOLONG;
            return;
        }
        const std::string stretch = m_rest.substr(0, cut);
        UniqueHandle next(::openat(folder(), stretch.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next) {
            m_error = errno;
            return;
        }
        m_folder = std::move(next);
        m_rest.erase(0, m_rest.find_first_not_of('/', cut)); // "a//b" leaves "b", never "/b"
        if (m_rest.empty())
            m_rest = ".";
    }
}

UniqueHandle OpenFolderPath(const std::string& path)
{
    const PathAt at(path);
    if (!at) {
        errno = at.error();
        return {};
    }
    return UniqueHandle(::openat(at.folder(), at.name(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

} // namespace vexelto
