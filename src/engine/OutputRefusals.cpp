#include "engine/OutputRefusals.h"

#include "engine/RunTexts.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <map>
#include <utility>

namespace vexelto {

namespace {

using FileKey = std::pair<std::uint64_t, std::uint64_t>; // device, inode

FileKey KeyOf(const FileStatus& status)
{
    return {status.device, status.inode};
}

// The same key for every path that reaches the same BMP file: its folder as a
// file plus its name (the file itself need not exist yet).
std::string OutputKey(const std::string& output)
{
    const std::string name = NameOf(output);
    const FileStatus status = StatPath(FolderOf(output));
    if (!status.exists())
        return "path:" + output;
    return std::to_string(status.device) + ":" + std::to_string(status.inode) + "/" + name;
}

} // namespace

QStringList FindRefusedOutputs(const std::vector<std::string>& sources, const std::vector<std::string>& outputs)
{
    std::vector<FileStatus> sourceStatus;
    std::map<FileKey, std::size_t> sourceIndex; // each source file by its first place in the list
    for (std::size_t i = 0; i < sources.size(); ++i) {
        sourceStatus.push_back(StatPath(sources[i]));
        if (sourceStatus.back().exists())
            sourceIndex.emplace(KeyOf(sourceStatus.back()), i);
    }
    const auto sameSource = [&](std::size_t a, std::size_t b) {
        if (sourceStatus[a].exists() && sourceStatus[b].exists())
            return sourceStatus[a].isSameFile(sourceStatus[b]);
        return sources[a] == sources[b];
    };

    QStringList refusals;
    std::map<std::string, std::size_t> claimedBy; // BMP file, by the first source that writes it
    for (std::size_t i = 0; i < sources.size(); ++i) {
        QString refusal;
        const FileStatus existing = StatPath(outputs[i]);
        const auto source = existing.exists() ? sourceIndex.find(KeyOf(existing)) : sourceIndex.end();
        if (source != sourceIndex.end()) {
            refusal = OverwritesSourceText(DisplayPath(outputs[i]), DisplayPath(sources[source->second]));
        } else {
            const auto [claim, first] = claimedBy.emplace(OutputKey(outputs[i]), i);
            if (!first && !sameSource(i, claim->second))
                refusal = OutputClashText(DisplayPath(outputs[i]), DisplayPath(sources[claim->second]));
        }
        refusals.append(refusal);
    }
    return refusals;
}

} // namespace vexelto
