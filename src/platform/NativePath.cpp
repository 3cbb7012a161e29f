#include "platform/NativePath.h"

#include <algorithm>

namespace vexelto {

std::vector<std::string> PathParts(const std::string& path)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

std::string JoinedPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || name.empty())
        return folder + name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string AbsoluteCleanPath(const std::string& path, const std::string& currentFolder)
{
    const bool relative = path.empty() || path.front() != '/';
    const std::string whole = relative && !currentFolder.empty() ? currentFolder + "/" + path : path;
    const bool absolute = !whole.empty() && whole.front() == '/';

    std::vector<std::string> parts;
    for (std::string& part : PathParts(whole)) {
        if (part != "..")
            parts.push_back(std::move(part));
        else if (!parts.empty() && parts.back() != "..")
            parts.pop_back();
        else if (!absolute)
            parts.push_back(std::move(part)); // a relative path may climb above its start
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

std::string NameStart(const std::string& name, std::size_t bytes)
{
    if (name.size() <= bytes)
        return name;
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut; // a continuation byte: the character began before it
    return name.substr(0, cut);
}

} // namespace vexelto
