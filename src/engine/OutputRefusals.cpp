#include "engine/OutputRefusals.h"

#include "engine/FoldedName.h"
#include "engine/RunTexts.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <map>
#include <optional>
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

struct FileKeyHash {
    std::size_t operator()(const FileKey& key) const noexcept
    {
        return std::hash<std::uint64_t>()(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
    }
};

// The nearest folder above one that does not exist, and the names from it
// down to that one ("a/b/").
struct ExistingAbove {
    std::string path;
    FileStatus status;
    std::string pending;
};

// Found by halving the way up, as a folder's own folders exist when it does:
// a tree still to be made costs a few questions however deep it is.
std::optional<ExistingAbove> NearestExisting(const std::string& folder)
{
    constexpr std::size_t kStart = std::string::npos; // ".", where a relative path starts
    std::vector<std::size_t> ends; // the folders above, innermost first, by the "/" after each
    for (std::size_t end = folder.size(); end > 0 && (end = folder.rfind('/', end - 1)) != std::string::npos;)
        ends.push_back(end);
    if (folder.empty() || folder.front() != '/')
        ends.push_back(kStart);
    const auto pathTo = [&](std::size_t end) {
        return end == kStart ? std::string(".") : end == 0 ? std::string("/") : folder.substr(0, end);
    };
    std::optional<ExistingAbove> found;
    std::size_t low = 0;
    std::size_t high = ends.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        std::string path = pathTo(ends[middle]);
        const FileStatus status = StatPath(path);
        if (status.exists()) {
            found = ExistingAbove{std::move(path), status, {}};
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    if (found)
        found->pending = (ends[high] == kStart ? folder : folder.substr(ends[high] + 1)) + "/";
    return found;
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
        const Folder& where = folderOf(FolderOf(target));
        if (where.prefix.empty())
            return "path:" + target;
        std::string name = where.pending + NameOf(target);
        return where.prefix + (where.folds ? FoldedName(name) : name);
    }

private:
    // A folder as keys name it: "device:inode/" of the folder, or, for one
    // still to be made, of the nearest one that exists, with the folders to be
    // made in between; they follow its rule for letter case.
    struct Folder {
        std::string prefix; // empty: no folder above exists
        std::string pending;
        bool folds = false;
    };

    const Folder& folderOf(const std::string& path)
    {
        // A list names its files folder by folder.
        if (m_last != m_folders.end() && m_last->first == path)
            return m_last->second;
        m_last = m_folders.find(path);
        if (m_last == m_folders.end())
            m_last = m_folders.emplace(path, describe(path)).first;
        return m_last->second;
    }

    Folder describe(std::string folder)
    {
        Folder described;
        FileStatus status = m_statuses.of(folder);
        if (!status.exists()) {
            std::optional<ExistingAbove> above = NearestExisting(folder);
            if (!above)
                return described;
            folder = std::move(above->path);
            status = above->status;
            described.pending = std::move(above->pending);
        }
        const FileKey key = KeyOf(status);
        auto known = m_caseInsensitive.find(key);
        if (known == m_caseInsensitive.end())
            known = m_caseInsensitive.emplace(key, IsCaseInsensitiveFolder(folder)).first;
        described.folds = known->second;
        described.prefix = std::to_string(key.first) + ":" + std::to_string(key.second) + "/";
        return described;
    }

    PathStatuses& m_statuses;
    std::map<FileKey, bool> m_caseInsensitive;
    std::unordered_map<std::string, Folder> m_folders;
    std::unordered_map<std::string, Folder>::iterator m_last = m_folders.end();
};

} // namespace

QStringList FindRefusedOutputs(const std::vector<std::string>& sources, const std::vector<std::string>& outputs,
                               PathStatuses& statuses)
{
    TargetKeys targets(statuses);
    std::vector<FileStatus> sourceStatus;
    std::unordered_map<FileKey, std::size_t, FileKeyHash> sourceIndex; // each source file by its first place in the list
    std::unordered_map<std::string, std::size_t> sourceNameIndex; // and by its name, as a target key
    sourceStatus.reserve(sources.size());
    sourceIndex.reserve(sources.size());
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
            refusal = OverwritesSourceText(ExactText(outputs[i]), ExactText(*source));
        } else {
            const auto [claim, first] = claimedBy.emplace(key, i);
            if (!first && !sameSource(i, claim->second))
                refusal = OutputClashText(ExactText(outputs[i]), ExactText(sources[claim->second]));
        }
        refusals.append(refusal);
    }
    return refusals;
}

} // namespace vexelto
