#pragma once

#include "platform/FileSystem.h"

#include <QStringList>

#include <string>
#include <unordered_map>
#include <vector>

namespace vexelto {

// The status of each path a run's preparation asks about, asked of the system
// once: a list of many files names the same sources, BMP files and folders
// again and again. For one preparation; nothing is expected to change meanwhile.
class PathStatuses {
public:
    // What path names, links followed (StatPath).
    const FileStatus& of(const std::string& path) { return known(path).followed; }
    // Where a write to path lands (ResolveWriteTarget, which throws as it does).
    std::string writeTarget(const std::string& path);
    // Room for this many paths, so that a long list is not rehashed as it grows.
    void reserve(std::size_t paths) { m_known.reserve(paths); }

private:
    const PathStatus& known(const std::string& path);
    std::unordered_map<std::string, PathStatus> m_known;
};

// Which files of a run must not be written, decided from the list alone before
// any work: one whose BMP file would replace a source of the run (compared as
// files, so a link or a second name counts), and one whose BMP file an earlier
// different source of the list already claims. The same source listed twice
// claims its BMP file twice and is not refused. Paths are the file system's
// bytes; the result holds the translated reason per file, empty where the file
// may be written.
QStringList FindRefusedOutputs(const std::vector<std::string>& sources, const std::vector<std::string>& outputs,
                               PathStatuses& statuses);

} // namespace vexelto
