#pragma once

#include "platform/Descriptors.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace vexelto {

// A file that could not be written. what() is English, such as
// "out.bmp: cannot write file: Permission denied"; callers that show it in
// the user's language build their text from path(), error() and kind().
class FileWriteError : public std::runtime_error {
public:
    enum class Kind {
        System,      // error() is the errno value of the failing call
        ForeignLink, // path is a link owned by another user in a shared sticky folder
        NotRegularFile, // a FIFO, device, socket, folder or (appeared meanwhile) link has the name
    };
    FileWriteError(const std::string& path, int error, Kind kind = Kind::System);
    const std::string& path() const { return m_path; }
    int error() const { return m_error; }
    Kind kind() const { return m_kind; }

private:
    std::string m_path;
    int m_error;
    Kind m_kind;
};

// A file written beside its target and made the target only by commit(): until
// then the old file stays as it was, and a staged file that is dropped leaves
// nothing behind. A symbolic link at the target is written through (the link
// stays, the file it names is replaced), except where the system would not
// follow it either: a link in a sticky, world-writable folder (/tmp) that
// belongs neither to us nor to the folder's owner. A target marked read-only
// is refused, and so is one that is not a regular file: it is never replaced.
// Paths are in the file system's encoding, of any length (see LongPath.h);
// errors throw FileWriteError naming the path asked for.
class StagedFile {
public:
    explicit StagedFile(const std::string& path);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Reserves the file's final size on disk (a full disk fails here, not
    // half way); the bytes not yet written read as zeros.
    void resize(std::uint64_t size);
    void write(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    void read(std::uint64_t offset, std::span<std::uint8_t> bytes);
    // Starts writing the bytes to disk without waiting, so that commit()
    // finds most of them there.
    void startWriteBack();
    // The modification time the file takes at commit(): this one, or where
    // the file system keeps coarser times, the next one it keeps.
    void setModified(const FileTime& time);
    // Waits until the bytes are on disk. Once per file, whoever asks first
    // (another thread may, so that several files are synced at once); later
    // calls and commit() wait for that one. Errors are thrown by commit().
    void syncData();

    // What commit() could not keep of the file it replaced.
    struct Replaced {
        bool ownerLost = false; // the old file's owner or group could not be kept
        std::uint32_t oldOwner = 0;
    };
    // syncData(), then makes the file the target, judging what has the
    // target's name only then: a file that appeared while the disk was busy is
    // replaced, or refused, by the same rules as one that was there from the
    // start. Durable once the target's folder is synced (SyncFolder(folder())).
    Replaced commit();

    // The path asked for, and the folder the file is really written into.
    const std::string& path() const { return m_path; }
    const std::string& folder() const { return m_folder; }

private:
    [[noreturn]] void fail(int error) const;
    std::string nextTempName() const;
    // Tries fresh temporary names until make(name) succeeds (returns 0) with
    // one; else the error (errno) of the last try.
    int takeTempName(const std::function<int(const std::string&)>& make);
    // What has the target's name, as the system describes it.
    struct Existing;
    std::optional<Existing> replaceableTarget() const;
    int stampModified() const;
    int takeOwnerAndMode(const Existing* replacing, Replaced& replaced);
    int putInPlace(Replaced& replaced);
    int linkAs(const std::string& name);
    int nameAsNew();
    int renameOverTarget();

    std::string m_path;
    std::string m_folder;
    std::string m_name;
    std::string m_tempName;
    UniqueHandle m_folderFd;
    UniqueHandle m_fd;
    bool m_anonymous = false; // no name until commit() links it in (Linux's O_TMPFILE)
    std::once_flag m_synced;
    int m_syncError = 0;
    std::optional<FileTime> m_modified;
};

// Makes the files renamed into folder survive a power cut.
void SyncFolder(const std::string& folder);

// Writes bytes to path in one step: StagedFile, commit, and the folder synced.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Where a write to path lands: symbolic links followed to the file they name
// (which need not exist yet), by the rules of StagedFile. Throws
// FileWriteError for a link that may not be followed or a loop.
std::string ResolveWriteTarget(const std::string& path);

} // namespace vexelto
