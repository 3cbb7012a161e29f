#include "platform/NativePath.h"

#include <vector>

namespace vexelto {

std::string AbsoluteCleanPath(const std::string& path, const std::string& currentFolder)
{
    const bool relative = path.empty() || path.front() != '/';
    const std::string whole = relative && !currentFolder.empty() ? currentFolder + "/" + path : path;
    const bool absolute = !whole.empty() && whole.front() == '/';

    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part); // a relative path may climb above its start
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }

    std::string cleaned = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
        cleaned += (i > 0 ? "/" : "") + parts[i];
    return cleaned.empty() ? "." : cleaned;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1); // npos + 1 is 0: a bare name
}

} // namespace vexelto
