// The Windows half of files and folders: names as Windows has them (letter
// case, device names, read-only files, long paths, any UTF-16), and the
// promises the Linux half keeps.

#include "platform/AtomicFile.h"
#include "platform/FileFaults.h"
#include "platform/FileSystem.h"
#include "platform/FolderChain.h"
#include "platform/FolderWalk.h"
#include "platform/InputFile.h"
#include "platform/LongPath.h"
#include "platform/NativePath.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

namespace vexelto {
namespace {

std::string Native(const TempDir& dir, const std::string& name = {})
{
    return NativePath(dir.path()) + (name.empty() ? "" : "/" + name);
}

// The tests' own calls take "\\?\" paths, so no name is changed on the way.
std::wstring Win32Path(const std::string& native)
{
    std::u16string units = Utf16FromWtf8(native);
    std::replace(units.begin(), units.end(), u'/', u'\\');
    return L"\\\\?\\" + std::wstring(units.begin(), units.end());
}

void Write(const std::string& path, std::string_view bytes)
{
    const HANDLE file = CreateFileW(Win32Path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": " << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

std::string Read(const std::string& path)
{
    InputFile file(path);
    std::string bytes(1 << 16, '\0');
    const std::int64_t got = file ? file.read({reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()}) : -1;
    return got < 0 ? "(unreadable)" : bytes.substr(0, std::size_t(got));
}

std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// German, Japanese, an emoji (a surrogate pair) and a lone surrogate, which
// NTFS allows in a name though it is no character.
const std::string kWideNames[] = {"Bilder\u00e4.png", "\u753b\u50cf.png", "\U0001F600.png"};
const std::string kLoneSurrogate = "lone\xED\xA0\x80.png";

TEST(WindowsFiles, WideNamesAreWrittenStatedListedWalkedAndReadBack)
{
    TempDir dir;
    for (const std::string& name : kWideNames) {
        SCOPED_TRACE(name);
        const std::string path = Native(dir, name);
        WriteFileAtomically(path, Bytes(name));
        EXPECT_EQ(Read(path), name);
        const FileStatus status = StatPath(path);
        EXPECT_EQ(status.kind, FileStatus::Kind::Regular);
        EXPECT_EQ(status.size, name.size());
        EXPECT_EQ(NativePath(DisplayPath(path)), path);
    }
    const std::vector<std::string> expected = Sorted({std::begin(kWideNames), std::end(kWideNames)});
    EXPECT_EQ(Sorted(ListNonFolderEntries(Native(dir))), expected);
    const FolderWalk walk = WalkFolderTree(Native(dir));
    ASSERT_EQ(walk.folders.size(), 1u);
    EXPECT_EQ(Sorted(walk.folders[0].files), expected);
}

TEST(WindowsFiles, ALoneSurrogateInANameSurvivesTheWayThrough)
{
    TempDir dir;
    const std::string path = Native(dir, kLoneSurrogate);
    const HANDLE probe = CreateFileW(Win32Path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "this file system takes no lone surrogate in a name (wine keeps names as UTF-8): "
                     << GetLastError();
    CloseHandle(probe);
    WriteFileAtomically(path, Bytes("x"));
    EXPECT_EQ(Read(path), "x");
    EXPECT_EQ(ListNonFolderEntries(Native(dir)), std::vector<std::string>{kLoneSurrogate});
    EXPECT_EQ(ExactBytes(ExactText(path)), path);
}

// Windows reads "CON", "NUL" and "COM1.png" in any folder as devices: they
// are never opened as files nor written. A file that really has such a name
// (made through a "\\?\" path) cannot be named by its path at all.
TEST(WindowsFiles, DeviceNamesAreNeitherReadNorWritten)
{
    TempDir dir;
    Write(Native(dir, "COM1.png"), "real file"); // a "\\?\" path makes it
    for (const char* name : {"CON", "NUL", "nul.txt", "COM1.png", "LPT1.bmp", "AUX.png"}) {
        SCOPED_TRACE(name);
        const std::string path = Native(dir, name);
        EXPECT_EQ(InputFile(path).failure(), InputFile::Failure::NotRegularFile);
        EXPECT_EQ(StatPath(path).kind, FileStatus::Kind::Other);
        try {
            WriteFileAtomically(path, Bytes("bmp"));
            ADD_FAILURE() << "written";
        } catch (const FileWriteError& e) {
            EXPECT_EQ(e.kind(), FileWriteError::Kind::NotRegularFile) << e.what();
        }
    }
    // Found in a listing, it is a file of its folder, opened there.
    const FolderWalk walk = WalkFolderTree(Native(dir));
    ASSERT_EQ(walk.folders.size(), 1u);
    EXPECT_EQ(walk.folders[0].files, std::vector<std::string>{"COM1.png"});
    InputFile inFolder(walk.root.get(), "COM1.png");
    ASSERT_TRUE(inFolder);
}

TEST(WindowsFiles, AReadOnlyTargetIsRefusedAndKept)
{
    TempDir dir;
    const std::string path = Native(dir, "out.bmp");
    Write(path, "old");
    ASSERT_TRUE(SetFileAttributesW(Win32Path(path).c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        WriteFileAtomically(path, Bytes("new"));
        ADD_FAILURE() << "replaced";
    } catch (const FileWriteError& e) {
        EXPECT_EQ(e.error(), EACCES) << e.what();
    }
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(GetFileAttributesW(Win32Path(path).c_str()) & FILE_ATTRIBUTE_READONLY, DWORD(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ListNonFolderEntries(Native(dir)), std::vector<std::string>{"out.bmp"});
}

// NTFS looks names up without regard to letter case: "Shot.BMP" and
// "shot.bmp" are one file, compared by its file ID, and writing either
// replaces it.
TEST(WindowsFiles, NamesInOtherLetterCaseAreOneFile)
{
    TempDir dir;
    Write(Native(dir, "Shot.BMP"), "old");
    EXPECT_TRUE(IsCaseInsensitiveFolder(Native(dir)));
    const FileStatus upper = StatPath(Native(dir, "Shot.BMP"));
    const FileStatus lower = StatPath(Native(dir, "shot.bmp"));
    EXPECT_TRUE(upper.isSameFile(lower));
    EXPECT_FALSE(upper.isSameFile(StatPath(Native(dir, "other.bmp"))));
    WriteFileAtomically(Native(dir, "shot.bmp"), Bytes("new"));
    const std::vector<std::string> names = ListNonFolderEntries(Native(dir));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(Read(Native(dir, "SHOT.bmp")), "new");
}

// Past MAX_PATH (260) and past what GetFullPathNameW alone takes, through
// "\\?\" paths and handles: made, written, stated, read, walked.
TEST(WindowsFiles, PathsLongerThanMaxPathWork)
{
    TempDir dir;
    std::string deep = Native(dir);
    std::size_t depth = 0;
    while (deep.size() < 1200) {
        deep += "/" + std::string(60, char('a' + depth % 26));
        ++depth;
    }
    ASSERT_TRUE(CreateFolders(deep));
    const std::string file = deep + "/picture.bmp";
    WriteFileAtomically(file, Bytes("deep"));
    EXPECT_EQ(StatPath(file).kind, FileStatus::Kind::Regular);
    EXPECT_EQ(Read(file), "deep");
    EXPECT_TRUE(OpenFolderPath(deep));
    const FolderWalk walk = WalkFolderTree(Native(dir));
    ASSERT_EQ(walk.folders.size(), depth + 1);
    EXPECT_EQ(walk.folders.back().files, std::vector<std::string>{"picture.bmp"});
    EXPECT_TRUE(ReachWalkedFolder(walk.root.get(), walk.folders, depth));
}

// A write that fails at any step, or a staged file never committed, leaves
// the old file as it was and nothing beside it.
TEST(WindowsFiles, AFailedOrCutWriteKeepsTheOldFile)
{
    TempDir dir;
    const std::string path = Native(dir, "out.bmp");
    Write(path, "old");
    for (const FileStep step : {FileStep::Write, FileStep::Sync, FileStep::Rename}) {
        const ScopedFileFault fault(step, 1, ENOSPC);
        EXPECT_THROW(WriteFileAtomically(path, Bytes("new")), FileWriteError);
        EXPECT_EQ(Read(path), "old");
        EXPECT_EQ(ListNonFolderEntries(Native(dir)), std::vector<std::string>{"out.bmp"});
    }
    {
        StagedFile cut(path);
        cut.resize(3);
        cut.write(0, Bytes("cut"));
    }
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(ListNonFolderEntries(Native(dir)), std::vector<std::string>{"out.bmp"});
}

// What has the target's name is judged when the file is put in place: one
// that appeared while the disk was busy is replaced, or refused, by the same
// rules as one found there from the start.
TEST(WindowsFiles, WhatAppearsMeanwhileIsJudgedLikeWhatWasThere)
{
    TempDir dir;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> appear;
        bool replaced;
    };
    const Case cases[] = {
        {"a file", [](const std::string& path) { Write(path, "theirs"); }, true},
        {"a read-only file",
         [](const std::string& path) {
             Write(path, "theirs");
             SetFileAttributesW(Win32Path(path).c_str(), FILE_ATTRIBUTE_READONLY);
         },
         false},
        {"a folder", [](const std::string& path) { CreateDirectoryW(Win32Path(path).c_str(), nullptr); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Native(dir, std::string(c.what) + ".bmp");
        StagedFile file(path);
        file.resize(4);
        file.write(0, Bytes("ours"));
        const ScopedFileFault race(FileStep::Sync, 1, [&] { c.appear(path); }, ".bmp");
        if (c.replaced) {
            file.commit();
            EXPECT_EQ(Read(path), "ours");
        } else {
            EXPECT_THROW(file.commit(), FileWriteError);
            EXPECT_NE(Read(path), "ours");
        }
    }
}

TEST(WindowsFiles, TheModificationTimeIsStampedNeverOlder)
{
    TempDir dir;
    const std::string path = Native(dir, "out.bmp");
    const FileTime time{1'700'000'000, 123'456'789};
    StagedFile file(path);
    file.resize(1);
    file.write(0, Bytes("x"));
    file.setModified(time);
    file.commit();
    const FileTime kept = StatPath(path).modified;
    EXPECT_GE(kept, time);
    EXPECT_LE(kept, (FileTime{time.seconds, time.nanoseconds + 100}));
}

TEST(WindowsFiles, OnlyRegularFilesAreRead)
{
    TempDir dir;
    dir.mkdir("folder.png");
    EXPECT_EQ(InputFile(Native(dir, "folder.png")).failure(), InputFile::Failure::NotRegularFile);
    const InputFile missing(Native(dir, "missing.png"));
    EXPECT_EQ(missing.failure(), InputFile::Failure::CannotOpen);
    EXPECT_EQ(missing.error(), ENOENT);
    // Opened for reading, others may still read, rename and delete the file.
    const std::string path = Native(dir, "a.png");
    Write(path, "png");
    const InputFile open(path);
    ASSERT_TRUE(open);
    EXPECT_TRUE(MoveFileW(Win32Path(path).c_str(), Win32Path(Native(dir, "b.png")).c_str()));
}

// Windows has no tight limit on open handles and cannot open "..": the chain
// keeps every folder open and goes back to it wherever it was moved.
TEST(WindowsFiles, TheFolderChainKeepsEveryFolderOpen)
{
    TempDir dir;
    dir.mkdir("top/a/b");
    UniqueHandle top = OpenFolderPath(Native(dir, "top"));
    ASSERT_TRUE(top);
    const EntryStatus topStatus = *StatusAt(top.get(), "");
    FolderChain chain(std::move(top), topStatus, 2);
    for (const char* name : {"a", "b"}) {
        UniqueHandle child = OpenFolderAt(chain.fd(), name, FolderUse::Reach, Links::DoNotFollow);
        ASSERT_TRUE(child) << name;
        const EntryStatus status = *StatusAt(child.get(), "");
        chain.enter(std::move(child), status, name);
    }
    ASSERT_TRUE(MoveFileW(Win32Path(Native(dir, "top/a")).c_str(), Win32Path(Native(dir, "top/moved")).c_str()));
    const std::optional<EntryStatus> moved = FollowedStatusAt(kNoHandle, Native(dir, "top/moved").c_str());
    ASSERT_TRUE(moved);
    ASSERT_TRUE(chain.leave());
    EXPECT_EQ(StatusAt(chain.fd(), "")->inode, moved->inode);
    ASSERT_TRUE(chain.leave());
    EXPECT_EQ(StatusAt(chain.fd(), "")->inode, topStatus.inode);
}

} // namespace
} // namespace vexelto
