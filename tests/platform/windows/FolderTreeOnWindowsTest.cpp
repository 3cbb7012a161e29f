#include "common/TempDir.h"
#include "platform/Descriptors.h"
#include "platform/FolderTree.h"
#include "platform/LongPath.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"
#include "platform/SystemErrors.h"
#include "platform/Trash.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <windows.h>
#include <shellapi.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vexelto {
namespace {

std::string Native(const QString& path)
{
    return NativePath(QDir::cleanPath(path));
}

std::wstring Win32Path(const QString& path)
{
    return L"\\\\?\\" + QDir::toNativeSeparators(QDir::cleanPath(path)).toStdWString();
}

// A junction at link to the folder target, made as Windows' mklink /J makes
// it; false where the file system cannot hold one.
bool MakeJunction(const QString& link, const QString& target)
{
    if (!CreateDirectoryW(Win32Path(link).c_str(), nullptr))
        return false;
    const std::wstring substitute = L"\\??\\" + QDir::toNativeSeparators(QDir::cleanPath(target)).toStdWString();
    const std::wstring printed = QDir::toNativeSeparators(QDir::cleanPath(target)).toStdWString();
    // REPARSE_DATA_BUFFER for a mount point: tag, sizes, then both names.
    std::vector<char> buffer(16 * 1024);
    const auto put16 = [&](std::size_t at, std::size_t value) {
        const auto v = static_cast<unsigned short>(value);
        std::memcpy(buffer.data() + at, &v, sizeof v);
    };
    const std::size_t substituteBytes = substitute.size() * sizeof(wchar_t);
    const std::size_t printedBytes = printed.size() * sizeof(wchar_t);
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, sizeof tag);
    const std::size_t pathBuffer = 16;
    put16(4, 8 + substituteBytes + 2 + printedBytes + 2); // ReparseDataLength
    put16(8, 0);                                           // SubstituteNameOffset
    put16(10, substituteBytes);
    put16(12, substituteBytes + 2);                        // PrintNameOffset
    put16(14, printedBytes);
    std::memcpy(buffer.data() + pathBuffer, substitute.data(), substituteBytes);
    std::memcpy(buffer.data() + pathBuffer + substituteBytes + 2, printed.data(), printedBytes);
    const DWORD size = DWORD(pathBuffer + substituteBytes + 2 + printedBytes + 2);
    const HANDLE folder = CreateFileW(Win32Path(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), size, nullptr, 0, &returned, nullptr);
    CloseHandle(folder);
    if (!made)
        RemoveDirectoryW(Win32Path(link).c_str());
    return made;
}

bool MakeFolderLink(const QString& link, const QString& target)
{
    return CreateSymbolicLinkW(Win32Path(link).c_str(), Win32Path(target).c_str(),
                               SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
}

void SetAttributes(const QString& path, DWORD attributes)
{
    ASSERT_TRUE(SetFileAttributesW(Win32Path(path).c_str(), attributes)) << path.toStdString();
}

int FileCount(const QString& folder)
{
    return int(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
}

// Read-only, hidden and system files go with the rest; the chosen folder
// counts as one of the folders removed.
TEST(FolderTreeOnWindows, EveryKindOfFileGoesAndTheCountsAreRight)
{
    TempDir dir;
    const QString doomed = dir.mkdir("doomed");
    dir.mkdir("doomed/a");
    dir.mkdir("doomed/b");
    dir.write("doomed/plain", "x");
    SetAttributes(dir.write("doomed/a/read-only", "x"), FILE_ATTRIBUTE_READONLY);
    SetAttributes(dir.write("doomed/a/hidden", "x"), FILE_ATTRIBUTE_HIDDEN);
    SetAttributes(dir.write("doomed/b/system", "x"), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
    dir.write("doomed/b/plain", "x");
    SetAttributes(doomed + "/b", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);

    const TreeDeletion result = DeleteFolderTree(Native(doomed), true);

    EXPECT_EQ(result.errors, 0u) << (result.failures.empty() ? "" : result.failures[0].path);
    EXPECT_EQ(result.dirs, 3u);
    EXPECT_EQ(result.files, 5u);
    EXPECT_FALSE(QFileInfo::exists(doomed));
}

// A file held open without sharing deletion stays, with its folder and the
// folders above it; everything else goes. Keeping the base empties it.
TEST(FolderTreeOnWindows, AFileInUseKeepsItsFoldersAndKeepingTheBaseEmptiesIt)
{
    TempDir dir;
    const QString doomed = dir.mkdir("doomed");
    dir.mkdir("doomed/busy/deeper");
    dir.mkdir("doomed/free");
    const QString busy = dir.write("doomed/busy/deeper/file", "x");
    dir.write("doomed/free/file", "x");
    dir.write("doomed/busy/other", "x");
    const HANDLE held = CreateFileW(Win32Path(busy).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    TreeDeletion result = DeleteFolderTree(Native(doomed), true);
    CloseHandle(held);

    EXPECT_TRUE(QFileInfo::exists(busy));
    EXPECT_FALSE(QFileInfo::exists(doomed + "/free"));
    EXPECT_FALSE(QFileInfo::exists(doomed + "/busy/other"));
    ASSERT_FALSE(result.failures.empty());
    EXPECT_EQ(result.failures[0].path, Native(busy));
    EXPECT_EQ(result.errors, 3u); // the file, then busy and doomed above it

    result = DeleteFolderTree(Native(doomed), false);
    EXPECT_EQ(result.errors, 0u);
    EXPECT_TRUE(QFileInfo(doomed).isDir());
    EXPECT_TRUE(QDir(doomed).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

// Junctions and folder links inside the tree go as links: what they lead to
// stays whole. Also one met where a folder was listed (put in its place
// during the walk): it is never opened as a folder, only removed.
TEST(FolderTreeOnWindows, JunctionsAndLinksInsideGoAsLinks)
{
    TempDir dir;
    const QString victim = dir.mkdir("victim");
    dir.write("victim/keep1", "x");
    dir.mkdir("victim/sub");
    dir.write("victim/sub/keep2", "x");
    const QString doomed = dir.mkdir("doomed");
    dir.write("doomed/file", "x");
    const bool junction = MakeJunction(doomed + "/junction", victim);
    const bool link = MakeFolderLink(doomed + "/link", victim);
    if (!junction && !link)
        GTEST_SKIP() << "this system makes neither junctions nor folder links: " << GetLastError();

    const QString swapped = junction ? doomed + "/junction" : doomed + "/link";
    const bool opensAsLink = StatusAt(kNoHandle, Native(swapped).c_str()).has_value();

    const TreeDeletion result = DeleteFolderTree(Native(doomed), true);

    // Whatever else, nothing is deleted through a link.
    EXPECT_TRUE(QFileInfo::exists(victim + "/keep1"));
    EXPECT_TRUE(QFileInfo::exists(victim + "/sub/keep2"));
    if (!opensAsLink)
        GTEST_SKIP() << "this system makes links it cannot open as themselves (wine 8)";
    EXPECT_EQ(result.errors, 0u) << (result.failures.empty() ? "" : result.failures[0].path);
    EXPECT_EQ(result.files, 1u + junction + link);
    EXPECT_FALSE(QFileInfo::exists(doomed));

    // Where the walk would enter a folder, a link put there is refused as
    // one (then removed as a file is).
    const UniqueHandle top = OpenFolderPath(Native(dir.path()));
    ASSERT_TRUE(junction ? MakeJunction(doomed, victim) : MakeFolderLink(doomed, victim));
    errno = 0;
    EXPECT_FALSE(OpenFolderAt(top.get(), "doomed", FolderUse::Reach, Links::DoNotFollow));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(DeleteEntryAt(top.get(), "doomed"));
    EXPECT_EQ(FileCount(victim), 1);

    // A chosen junction goes as the link alone, and only with the base.
    const QString chosen = dir.file("chosen");
    ASSERT_TRUE(junction ? MakeJunction(chosen, victim) : MakeFolderLink(chosen, victim));
    EXPECT_EQ(DeleteFolderTree(Native(chosen), false).dirs, 0u);
    EXPECT_TRUE(QFileInfo::exists(victim + "/keep1"));
    EXPECT_EQ(DeleteFolderTree(Native(chosen), true).dirs, 1u);
    EXPECT_FALSE(QFileInfo::exists(chosen));
    EXPECT_EQ(FileCount(victim), 1);
}

// The folder chosen is the one deleted: another one put under its name
// since is left alone.
TEST(FolderTreeOnWindows, AFolderPutInThePlaceOfTheChosenOneStays)
{
    TempDir dir;
    const QString doomed = dir.mkdir("doomed");
    const ChosenFolder chosen(Native(doomed));
    ASSERT_TRUE(chosen.isStillThere());
    ASSERT_TRUE(MoveFileW(Win32Path(doomed).c_str(), Win32Path(dir.file("moved")).c_str()));
    dir.mkdir("doomed");
    dir.write("doomed/innocent", "x");

    EXPECT_FALSE(chosen.isStillThere());
    const TreeDeletion result = DeleteFolderTree(chosen, true);
    EXPECT_TRUE(result.replaced);
    EXPECT_TRUE(QFileInfo::exists(doomed + "/innocent"));
    EXPECT_EQ(MoveToTrash(chosen).error, ESTALE);
    EXPECT_TRUE(QFileInfo::exists(doomed + "/innocent"));
}

// The recycle bin move through the shell: the folder leaves its place and
// the recycle bin holds one more item.
TEST(FolderTreeOnWindows, AFolderGoesToTheRecycleBin)
{
    TempDir dir;
    const QString doomed = dir.mkdir("to-the-bin");
    dir.write("to-the-bin/file", "x");
    const std::wstring root = QDir::toNativeSeparators(QDir::cleanPath(dir.path())).left(3).toStdWString();
    SHQUERYRBINFO before{sizeof(SHQUERYRBINFO)};
    ASSERT_HRESULT_SUCCEEDED(SHQueryRecycleBinW(root.c_str(), &before));

    const TrashMove move = MoveToTrash(ChosenFolder(Native(doomed)));

    ASSERT_EQ(move.outcome, TrashMove::Outcome::Moved) << move.failure << ": " << move.error;
    EXPECT_FALSE(QFileInfo::exists(doomed));
    SHQUERYRBINFO after{sizeof(SHQUERYRBINFO)};
    ASSERT_HRESULT_SUCCEEDED(SHQueryRecycleBinW(root.c_str(), &after));
    EXPECT_GT(after.i64NumItems, before.i64NumItems);
}

// Kept folders are decided as files: another name for one (its short
// name) is kept too, so is a folder holding one and every drive's root; a
// junction to one is not, since deleting it removes the junction alone.
TEST(FolderTreeOnWindows, KeptFoldersByAnyNameAndWhatHoldsThem)
{
    TempDir dir;
    const QString holder = dir.mkdir("a long holder name");
    const QString kept = dir.mkdir("a long holder name/kept");
    const QString other = dir.mkdir("other");
    const std::vector<std::string> keptList{Native(kept)};
    wchar_t shortName[MAX_PATH];
    const DWORD shortLength = GetShortPathNameW(Win32Path(holder).c_str(), shortName, MAX_PATH);
    ASSERT_GT(shortLength, 0u);
    const QString shortHolder = QString::fromWCharArray(shortName + 4, int(shortLength) - 4);
    ASSERT_NE(QDir::cleanPath(shortHolder), QDir::cleanPath(holder)) << "no short name";

    EXPECT_TRUE(IsKeptFolder(Native(kept), keptList));
    EXPECT_TRUE(IsKeptFolder(Native(holder), keptList));
    EXPECT_TRUE(IsKeptFolder(Native(shortHolder), keptList));
    EXPECT_TRUE(IsKeptFolder(Native(shortHolder + "/kept"), keptList));
    EXPECT_FALSE(IsKeptFolder(Native(other), keptList));
    EXPECT_FALSE(IsKeptFolder(Native(dir.file("missing")), keptList));
    EXPECT_TRUE(IsKeptFolder(Native(dir.path().left(3)), {}));
    // Windows' own folders are kept without being named.
    wchar_t windowsFolder[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windowsFolder, MAX_PATH), 0u);
    EXPECT_TRUE(IsKeptFolder(Native(QString::fromWCharArray(windowsFolder)), {}));
    if (MakeJunction(dir.file("junction"), kept))
        EXPECT_FALSE(IsKeptFolder(Native(dir.file("junction")), keptList));
}

TEST(FolderTreeOnWindows, NewFoldersStayInsideAndTakeOnlyNamesWindowsAllows)
{
    TempDir dir;
    const QString outside = dir.mkdir("outside");
    const QString folder = dir.mkdir("folder");
    dir.write("folder/file", "x");
    const bool junction = MakeJunction(folder + "/junction", outside);
    const std::string base = Native(folder);

    PathError made = MakeFolderBeneath(base, "a\\b/./c");
    EXPECT_EQ(made.error, 0);
    EXPECT_EQ(made.path, base + "/a/b/c");
    EXPECT_TRUE(QFileInfo(folder + "/a/b/c").isDir());
    EXPECT_EQ(MakeFolderBeneath(base, "").path, base);

    struct Case {
        const char* name;
        int error;
    };
    for (const Case& c : {Case{"../new", EXDEV}, Case{"C:/new", EXDEV}, Case{"/new", EXDEV}, Case{"file/new", ENOTDIR},
                          Case{"CON", EINVAL}, Case{"com1.txt", EINVAL}, Case{"trailing.", EINVAL},
                          Case{"a:b", EXDEV}, Case{"name:stream", EINVAL}, Case{"what?", EINVAL}}) {
        made = MakeFolderBeneath(base, c.name);
        EXPECT_EQ(made.error, c.error) << c.name;
    }
    if (junction)
        EXPECT_EQ(MakeFolderBeneath(base, "junction/new").error, EXDEV);
    EXPECT_TRUE(QDir(outside).isEmpty());
}

TEST(MountsOnWindows, SharesDrivesAndMountPoints)
{
    struct Case {
        const char* path;
        bool network;
        const char* local;
    };
    for (const Case& c : {Case{"\\\\server\\share\\a", true, "//server/share/a"},
                          Case{"//server/share/./a/", true, "//server/share/a"},
                          Case{"\\\\?\\UNC\\server\\share", true, "//server/share"},
                          Case{"\\\\?\\C:\\x", false, ""}, Case{"\\\\.\\COM1", false, ""},
                          Case{"C:/x", false, ""}}) {
        EXPECT_EQ(IsNetworkPath(c.path), c.network) << c.path;
        EXPECT_EQ(LocalPathOfNetworkPath(c.path), QString(c.local)) << c.path;
    }
    TempDir dir;
    EXPECT_TRUE(IsMountPoint(dir.path().left(3)));
    EXPECT_TRUE(IsMountPoint("//server/share"));
    EXPECT_FALSE(IsMountPoint("//server/share/folder"));
    EXPECT_FALSE(IsMountPoint(dir.path()));

    const ScopedMountTable drives({{"C:/", "C:/", "fixed"}, {"//server/share", "Z:/", "network"}});
    ASSERT_EQ(NetworkMounts().size(), 1u);
    EXPECT_EQ(NetworkMounts()[0].mountPoint, "Z:/");
    EXPECT_EQ(ComputerRoots().size(), 2u);
}

} // namespace
} // namespace vexelto
