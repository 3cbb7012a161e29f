#include "cli/FileList.h"

#include "platform/FileSystem.h"

#include <algorithm>

namespace vexelto {

namespace {

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> items;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = std::min(text.find(separator, from), text.size());
        if (end > from)
            items.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return items;
}

// Every line break of text is CR LF.
bool EndsLinesWithCrLf(const std::string& text)
{
    bool lineBreak = false;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        if (at == 0 || text[at - 1] != '\r')
            return false;
        lineBreak = true;
    }
    return lineBreak;
}

} // namespace

std::vector<std::string> SplitFileList(const std::string& text, bool nullSeparated)
{
    if (nullSeparated)
        return Split(text, '\0');
    std::vector<std::string> lines = Split(text, '\n');
    if (EndsLinesWithCrLf(text))
        for (std::string& line : lines)
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
    std::erase_if(lines, [](const std::string& line) { return line.empty(); });
    return lines;
}

std::optional<std::string> ReadFileListText(const std::string& path)
{
    // A pipe or a FIFO is fine here: the list is read to its end, however long
    // its writer takes.
    return path == "-" ? ReadStandardInput() : ReadWholeFile(path);
}

} // namespace vexelto
