#include "engine/OutputRefusals.h"

#include "engine/RunTexts.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <map>
#include <unordered_map>
#include <utility>

namespace vexelto {

const PathStatus& PathStatuses::known(const std::string& path)
{
    auto found = m_known.find(path);
    if (found == m_known.end())
        found = m_known.emplace(path, StatPathAndLink(path)).first;
    return found->second;
}

std::string PathStatuses::writeTarget(const std::string& path)
{
    return known(path).isLink ? ResolveWriteTarget(path) : path;
}

namespace {

using FileKey = std::pair<std::uint64_t, std::uint64_t>; // device, inode

FileKey KeyOf(const FileStatus& status)
{
    return {status.device, status.inode};
}

// A name as a case-insensitive file system compares it.
std::string FoldedName(const std::string& name)
{
    const QByteArray bytes = QByteArray::fromStdString(name);
    if (QString::fromUtf8(bytes).toUtf8() != bytes) { // not UTF-8: fold what is ASCII
        std::string folded = name;
        for (char& c : folded)
            c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        return folded;
    }
    return QString::fromUtf8(bytes).toCaseFolded().toStdString();
}

// The file a name leads to, as one key for every path that reaches it: links
// followed to the name they end in, then that name's folder as a file (so
// another path or mount of the folder is the same folder) and the name itself,
// folded where the folder ignores letter case. The file need not exist yet,
// nor its folder.
// Written files are renamed into place, so two names (hard links) of one file
// are two targets, not one.
class TargetKeys {
public:
    explicit TargetKeys(PathStatuses& statuses) : m_statuses(statuses) {}

    std::string keyOf(const std::string& path)
    {
        std::string target;
        try {
            target = m_statuses.writeTarget(path);
        } catch (const FileWriteError&) {
            return "path:" + path; // its write fails with the reason
        }
        // A folder still to be made is made in the nearest one that exists,
        // and follows its rule for letter case.
        std::string folder = FolderOf(target);
        std::string name = NameOf(target);
        FileStatus folderStatus = m_statuses.of(folder);
        while (!folderStatus.exists()) {
            const std::string above = FolderOf(folder);
            if (above == folder)
                return "path:" + target;
            name = NameOf(folder) + "/" + name;
            folder = above;
            folderStatus = m_statuses.of(folder);
        }
        const FileKey folderKey = KeyOf(folderStatus);
        auto known = m_caseInsensitive.find(folderKey);
        if (known == m_caseInsensitive.end())
            known = m_caseInsensitive.emplace(folderKey, IsCaseInsensitiveFolder(folder)).first;
        if (known->second)
            name = FoldedName(name);
        return std::to_string(folderKey.first) + ":" + std::to_string(folderKey.second) + "/" + name;
    }

private:
    PathStatuses& m_statuses;
    std::map<FileKey, bool> m_caseInsensitive;
};

} // namespace

QStringList FindRefusedOutputs(const std::vector<std::string>& sources, const std::vector<std::string>& outputs,
                               PathStatuses& statuses)
{
    TargetKeys targets(statuses);
    std::vector<FileStatus> sourceStatus;
    std::map<FileKey, std::size_t> sourceIndex;                    // each source file by its first place in the list
    std::unordered_map<std::string, std::size_t> sourceNameIndex; // and by its name, as a target key
    sourceStatus.reserve(sources.size());
    sourceNameIndex.reserve(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        sourceStatus.push_back(statuses.of(sources[i]));
        if (sourceStatus.back().exists())
            sourceIndex.emplace(KeyOf(sourceStatus.back()), i);
        sourceNameIndex.emplace(targets.keyOf(sources[i]), i);
    }
    const auto sameSource = [&](std::size_t a, std::size_t b) {
        if (sourceStatus[a].exists() && sourceStatus[b].exists())
            return sourceStatus[a].isSameFile(sourceStatus[b]);
        return sources[a] == sources[b];
    };
    // The source a BMP file would replace, if any: the same file, or the same
    // name (a case-insensitive folder can give a file under another name).
    const auto replacedSource = [&](const std::string& output, const std::string& key) -> const std::string* {
        const FileStatus& existing = statuses.of(output);
        if (const auto same = existing.exists() ? sourceIndex.find(KeyOf(existing)) : sourceIndex.end();
            same != sourceIndex.end())
            return &sources[same->second];
        if (const auto named = sourceNameIndex.find(key); named != sourceNameIndex.end())
            return &sources[named->second];
        return nullptr;
    };

    QStringList refusals;
    std::unordered_map<std::string, std::size_t> claimedBy; // BMP file, by the first source that writes it
    claimedBy.reserve(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        QString refusal;
        const std::string key = targets.keyOf(outputs[i]);
        if (const std::string* source = replacedSource(outputs[i], key)) {
            refusal = OverwritesSourceText(DisplayPath(outputs[i]), DisplayPath(*source));
        } else {
            const auto [claim, first] = claimedBy.emplace(key, i);
            if (!first && !sameSource(i, claim->second))
                refusal = OutputClashText(DisplayPath(outputs[i]), DisplayPath(sources[claim->second]));
        }
        refusals.append(refusal);
    }
    return refusals;
}

} // namespace vexelto
