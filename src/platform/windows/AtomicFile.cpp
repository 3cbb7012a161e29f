#include "platform/AtomicFile.h"

#include "platform/FileFaults.h"
#include "platform/LongPath.h"
#include "platform/NativePath.h"
#include "platform/windows/WindowsFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace vexelto {

using namespace windows;

// What the file at the target's name keeps across a replacement.
struct StagedFile::Existing {
    DWORD attributes = 0;
};

namespace {

// A name takes at most 255 UTF-16 units; a byte of the name is at most one.
constexpr std::size_t kNameMax = 255;

// Attributes a replacement keeps: a hidden or system BMP file stays so.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::string RandomSuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<unsigned> counter{0};
    std::random_device random; // the system's random numbers (rand_s)
    unsigned mixed = random() ^ (counter.fetch_add(1) * 2654435761u) ^ unsigned(GetCurrentProcessId());
    std::string suffix;
    for (int i = 0; i < 6; ++i, mixed /= sizeof kLetters - 1)
        suffix += kLetters[mixed % (sizeof kLetters - 1)];
    return suffix;
}

// The call, unless a test made this step fail (see FileFaults.h). False,
// errno set, on failure.
template <typename Call>
bool Step(FileStep step, const std::string& path, Call call)
{
    if (const int error = InjectedFileFault(step, path)) {
        errno = error;
        return false;
    }
    return call() || FailWithLastError();
}

// Errors of file systems that cannot do what was asked: not a failure to
// write (reserving space, flushing a folder).
bool IsUnsupported(DWORD error)
{
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_CALL_NOT_IMPLEMENTED
           || error == ERROR_INVALID_PARAMETER;
}

// "//?/C:/a" as "C:/a", "//?/UNC/server/share" as "//server/share".
std::string WithoutLongPrefix(std::string path)
{
    if (path.rfind("//?/UNC/", 0) == 0)
        return "//" + path.substr(8);
    if (path.rfind("//?/", 0) == 0)
        return path.substr(4);
    return path;
}

// The file handle's name replaced by `to` in one step. With POSIX semantics
// where the file system has them (the name changes even while another
// program has the old file open); else, as Windows has always renamed,
// MoveFileExW, which opens the file itself (the handle is closed first).
// 0 or the errno value; EEXIST when not replacing and the name is taken.
int MoveIntoPlace(UniqueHandle& file, const std::wstring& from, const std::wstring& to, bool replace)
{
    if (file) {
        std::vector<std::uint64_t> buffer((sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t)) / sizeof(std::uint64_t) + 1);
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        rename->Flags = FILE_RENAME_FLAG_POSIX_SEMANTICS | (replace ? FILE_RENAME_FLAG_REPLACE_IF_EXISTS : 0);
        rename->RootDirectory = nullptr;
        rename->FileNameLength = DWORD(to.size() * sizeof(wchar_t));
        std::memcpy(rename->FileName, to.data(), to.size() * sizeof(wchar_t));
        if (SetFileInformationByHandle(file.get(), kFileRenameInfoEx, rename, DWORD(buffer.size() * sizeof buffer[0])))
            return 0;
        if (!IsUnsupported(GetLastError()))
            return ErrnoOf(GetLastError());
        file.reset();
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExW(from.c_str(), to.c_str(), flags) ? 0 : ErrnoOf(GetLastError());
}

} // namespace

std::string ResolveWriteTarget(const std::string& path)
{
    // A link at the name is written through to the file it leads to, as on
    // Linux; a link that leads nowhere is not followed into a new file.
    const UniqueHandle entry = OpenAt(kNoHandle, path, {FILE_READ_ATTRIBUTES, FILE_OPEN_REPARSE_POINT});
    const std::optional<EntryStatus> status = entry ? StatusOfHandle(entry.get()) : std::nullopt;
    if (!status || !status->isLink())
        return path;
    const UniqueHandle target = OpenAt(kNoHandle, path, {FILE_READ_ATTRIBUTES, 0});
    if (!target)
        throw FileWriteError(path, EEXIST, FileWriteError::Kind::NotRegularFile);
    std::wstring final(GetFinalPathNameByHandleW(target.get(), nullptr, 0, 0), L'\0');
    const DWORD length = GetFinalPathNameByHandleW(target.get(), final.data(), DWORD(final.size()), 0);
    if (length == 0 || length >= final.size())
        throw FileWriteError(path, length == 0 ? ErrnoOf(GetLastError()) : ENAMETOOLONG);
    final.resize(length);
    return WithoutLongPrefix(Native(final));
}

StagedFile::StagedFile(const std::string& path) : m_path(path)
{
    // Messages name the path asked for; the work happens at the link's target.
    const std::string target = ResolveWriteTarget(path);
    m_folder = FolderOf(target);
    m_name = NameOf(target);
    // "NUL.bmp" and "COM1.bmp" are devices to Windows, in any folder.
    if (IsDevicePath(ApiPath(target)))
        throw FileWriteError(m_path, EEXIST, FileWriteError::Kind::NotRegularFile);
    m_folderFd = OpenFolderPath(m_folder);
    if (!m_folderFd)
        fail(errno);
    replaceableTarget(); // refused before any work
    const int error = takeTempName([&](const std::string& name) {
        // Hidden until it is put in place; others may read and rename it
        // meanwhile (the rename by MoveFileExW needs that).
        m_fd = UniqueHandle(CreateFileW(ApiPath(JoinedPath(m_folder, name)).c_str(),
                                        GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
        return m_fd ? 0 : (FailWithLastError(), -1);
    });
    if (error != 0)
        fail(error);
}

std::string StagedFile::nextTempName() const
{
    // Hidden by its attribute, and by the dot where files are listed the
    // Unix way; "." + stem + ".XXXXXX" is still a name.
    return "." + NameStart(m_name, kNameMax - 8) + "." + RandomSuffix();
}

// What has the target's name now: nothing, or a regular file that may be
// replaced. Anything else throws: a file marked read-only, and what is not a
// regular file (a folder, a link that appeared since the target was
// resolved). Names are compared as the folder compares them (NTFS: without
// regard to letter case).
std::optional<StagedFile::Existing> StagedFile::replaceableTarget() const
{
    const UniqueHandle entry = OpenAt(m_folderFd.get(), m_name, {FILE_READ_ATTRIBUTES, FILE_OPEN_REPARSE_POINT});
    if (!entry) {
        if (errno == ENOENT)
            return std::nullopt;
        fail(errno);
    }
    const std::optional<EntryStatus> status = StatusOfHandle(entry.get());
    FILE_BASIC_INFO basic{};
    if (!status || !GetFileInformationByHandleEx(entry.get(), FileBasicInfo, &basic, sizeof basic))
        fail(status ? ErrnoOf(GetLastError()) : errno);
    if ((status->mode & EntryStatus::kTypeMask) != EntryStatus::kRegular)
        throw FileWriteError(m_path, EEXIST, FileWriteError::Kind::NotRegularFile);
    if ((status->mode & 0222) == 0)
        fail(EACCES);
    return Existing{basic.FileAttributes};
}

// The finished file shows like the one it replaces (hidden stays hidden),
// or as a new file; it loses the attribute that hid it while it was written.
int StagedFile::takeOwnerAndMode(const Existing* replacing, Replaced& replaced)
{
    replaced = Replaced();
    if (!m_fd)
        return 0; // given to MoveFileExW by a try before
    FILE_BASIC_INFO basic{}; // times left 0: unchanged
    basic.FileAttributes = replacing && (replacing->attributes & kKeptAttributes)
                               ? replacing->attributes & kKeptAttributes
                               : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(m_fd.get(), FileBasicInfo, &basic, sizeof basic) ? 0 : ErrnoOf(GetLastError());
}

// Gives the file the target's name, by the rules for what has it now. A new
// name cannot replace a file that appears just then: that one is judged in
// turn, as one found there.
int StagedFile::putInPlace(Replaced& replaced)
{
    constexpr int kMostTries = 100; // files that keep appearing and vanishing
    for (int attempt = 0; attempt < kMostTries; ++attempt) {
        const std::optional<Existing> existing = replaceableTarget();
        if (const int error = takeOwnerAndMode(existing ? &*existing : nullptr, replaced))
            return error;
        const int error = existing ? renameOverTarget() : nameAsNew();
        if (existing || error != EEXIST)
            return error;
    }
    return EEXIST;
}

int StagedFile::nameAsNew()
{
    if (const int error = InjectedFileFault(FileStep::Rename, m_path))
        return error;
    const int error = MoveIntoPlace(m_fd, ApiPath(JoinedPath(m_folder, m_tempName)), ApiPath(JoinedPath(m_folder, m_name)), false);
    if (error == 0)
        m_tempName.clear();
    return error;
}

int StagedFile::renameOverTarget()
{
    if (const int error = InjectedFileFault(FileStep::Rename, m_path))
        return error;
    const int error = MoveIntoPlace(m_fd, ApiPath(JoinedPath(m_folder, m_tempName)), ApiPath(JoinedPath(m_folder, m_name)), true);
    if (error == 0)
        m_tempName.clear();
    return error;
}

StagedFile::~StagedFile()
{
    if (m_tempName.empty())
        return;
    // Still open: deleted when closed; else by its name.
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!m_fd || !SetFileInformationByHandle(m_fd.get(), FileDispositionInfo, &disposition, sizeof disposition)) {
        m_fd.reset();
        DeleteFileW(ApiPath(JoinedPath(m_folder, m_tempName)).c_str());
    }
}

void StagedFile::resize(std::uint64_t size)
{
    if (size == 0)
        return;
    // Reserved first, where the file system can, so that a full disk fails
    // here and not half way.
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = LONGLONG(size);
    if (!Step(FileStep::Write, m_path, [&] {
            return SetFileInformationByHandle(m_fd.get(), FileAllocationInfo, &allocation, sizeof allocation)
                   || IsUnsupported(GetLastError());
        }))
        fail(errno);
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = LONGLONG(size);
    if (!SetFileInformationByHandle(m_fd.get(), FileEndOfFileInfo, &end, sizeof end))
        fail(ErrnoOf(GetLastError()));
}

namespace {
constexpr DWORD kLargestTransfer = DWORD{1} << 30;

OVERLAPPED At(std::uint64_t offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    return at;
}
} // namespace

void StagedFile::write(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), kLargestTransfer));
        DWORD written = 0;
        OVERLAPPED at = At(offset);
        if (!Step(FileStep::Write, m_path, [&] { return WriteFile(m_fd.get(), bytes.data(), chunk, &written, &at); }))
            fail(errno);
        bytes = bytes.subspan(written);
        offset += written;
    }
}

void StagedFile::read(std::uint64_t offset, std::span<std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), kLargestTransfer));
        DWORD got = 0;
        OVERLAPPED at = At(offset);
        if (!ReadFile(m_fd.get(), bytes.data(), chunk, &got, &at) || got == 0)
            fail(got == 0 && GetLastError() == ERROR_HANDLE_EOF ? EIO : ErrnoOf(GetLastError()));
        bytes = bytes.subspan(got);
        offset += got;
    }
}

void StagedFile::startWriteBack()
{
    // Windows writes back on its own and has no hint to hurry it.
}

void StagedFile::syncData()
{
    std::call_once(m_synced, [this] {
        if (!Step(FileStep::Sync, m_path, [&] { return FlushFileBuffers(m_fd.get()) || IsUnsupported(GetLastError()); }))
            m_syncError = errno;
    });
}

// FAT keeps times in steps of two seconds, exFAT of 10 ms: the time is
// rounded up to what the file system keeps, so the BMP file is never older
// than its PNG file (a --newer run would convert it again every time). An
// errno value, or 0.
int StagedFile::stampModified() const
{
    const FileTime time = *m_modified;
    for (const std::int64_t step : {std::int64_t{0}, std::int64_t{1'000'000'000}, std::int64_t{2'000'000'000}}) {
        FILE_BASIC_INFO basic{}; // attributes and the other times 0: unchanged
        basic.LastWriteTime.QuadPart = FileTimeTicks(time.roundedUp(step));
        FILE_BASIC_INFO kept{};
        if (!SetFileInformationByHandle(m_fd.get(), FileBasicInfo, &basic, sizeof basic)
            || !GetFileInformationByHandleEx(m_fd.get(), FileBasicInfo, &kept, sizeof kept))
            return ErrnoOf(GetLastError());
        if (FromFileTimeTicks(kept.LastWriteTime.QuadPart) >= time)
            break;
    }
    return 0;
}

void SyncFolder(const std::string& folder)
{
    if (!OpenFolderPath(folder))
        throw FileWriteError(folder, errno);
    // Flushing a folder needs it opened for writing; where that is refused
    // or the file system cannot flush one, the rename was written through.
    const UniqueHandle writable(CreateFileW(ApiPath(folder).c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const bool synced = Step(FileStep::Sync, folder, [&] {
        return !writable || FlushFileBuffers(writable.get()) || IsUnsupported(GetLastError())
               || GetLastError() == ERROR_ACCESS_DENIED;
    });
    if (!synced)
        throw FileWriteError(folder, errno);
}

} // namespace vexelto
