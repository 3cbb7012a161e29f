#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>

namespace vexelto {

FileWriteError::FileWriteError(const std::string& path, int error, Kind kind)
    : std::runtime_error(kind == Kind::ForeignLink
                             ? path + ": not written through the link: it belongs to another user in a shared folder"
                         : kind == Kind::NotRegularFile ? path + ": not replaced: it is not a regular file"
                                                        : path + ": cannot write file: " + std::strerror(error)),
      m_path(path), m_error(error), m_kind(kind)
{
}

int StagedFile::takeTempName(const std::function<int(const std::string&)>& make)
{
    for (int attempt = 0;; ++attempt) {
        m_tempName = nextTempName();
        if (make(m_tempName) == 0)
            return 0;
        const int error = errno;
        m_tempName.clear();
        if (error != EEXIST || attempt > 100)
            return error;
    }
}

StagedFile::Replaced StagedFile::commit()
{
    if (!m_fd)
        throw std::logic_error("StagedFile::commit: committed twice");
    // The data is on disk before the file becomes the target, so a crash
    // leaves the old file or the new one, never a torn one. The target is
    // judged after that wait, which can be long.
    syncData();
    // Stamped only now: a file system that sets the time when the data
    // reaches it (FUSE) would overwrite an earlier stamp.
    int error = m_syncError != 0 ? m_syncError : m_modified ? stampModified() : 0;
    Replaced replaced;
    if (error == 0)
        error = putInPlace(replaced);
    // The bytes are on disk already: closing cannot lose them any more.
    m_fd.reset();
    if (error != 0)
        fail(error); // the destructor removes a temporary name
    return replaced;
}

void StagedFile::fail(int error) const
{
    throw FileWriteError(m_path, error);
}

void StagedFile::setModified(const FileTime& time)
{
    m_modified = time;
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    StagedFile file(path);
    file.resize(bytes.size());
    file.write(0, bytes);
    file.commit();
    SyncFolder(file.folder());
}

} // namespace vexelto
