/*
 * Checks the recursive folder deletion and its helpers: DeleteFolderTree, MakeFolderBeneath,
 * IsKeptFolder and IsMountRoot. DeleteFolderTree returns a TreeDeletion with counts of removed
 * dirs and files, an error count, and failures that each carry a path and an errno. Each test
 * builds a tree in a TempDir and checks both what is left on disk and those counts. The cases
 * cover byte names, links, folders without write or list permission, immutable files, a rename
 * race, trees deeper than the descriptor limit, a chosen folder that is replaced, and mounts
 * inside a private mount namespace.
 */
#include "common/DeepTree.h"
#include "common/LockedFolder.h"
#include "common/MountNamespace.h"
#include "common/TempDir.h"
#include "platform/FolderTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <thread>

namespace vexelto {
namespace {

std::string Native(const QString& path)
{
    // Turns a QString path into the local 8-bit bytes that the native calls and DeleteFolderTree
    // take.
    return QFile::encodeName(path).toStdString();
}

void WriteFiles(const QString& folder, int count, const QString& prefix = "f")
{
    // mkpath also makes missing parents; each file is named prefix plus index and holds one byte.
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + "/" + prefix + QString::number(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
}

// Counts every entry except "." and "..", and returns -1 when the folder cannot be opened; the
// swapper thread below reads -1 as "aaa is gone".
int EntryCount(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(dir))
        count += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
    ::closedir(dir);
    return count;
}

mode_t ModeOf(const QString& path)
{
    struct stat info {};
    // lstat reports on a link itself; only the permission bits are kept, and a failed lstat gives
    // 0.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(FolderTreeTest, EveryKindOfEntryGoesByItsBytesAndLinksGoAsLinks)
{
    TempDir dir;
    const QString outside = dir.mkdir("outside");
    WriteFiles(outside, 2);
    const QString doomed = dir.mkdir("doomed");
    WriteFiles(doomed + "/a", 2);
    dir.write("doomed/.hidden", "x");
    ASSERT_EQ(::mkfifo(QFile::encodeName(doomed + "/pipe").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(outside, doomed + "/link"));
    ASSERT_TRUE(QFile::link(doomed + "/gone", doomed + "/dangling"));
    // Names that are no UTF-8: a file, and a folder with a file in it.
    const std::string base = Native(doomed);
    // Each of these names gets a folder with one file inside whose name is also not UTF-8.
    for (const std::string& name : {std::string("caf\xe9.png"), std::string("\xff\xfe")}) {
        ASSERT_EQ(::mkdir((base + "/" + name).c_str(), 0755), 0);
        std::FILE* file = std::fopen((base + "/" + name + "/in\xe9").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    std::FILE* loose = std::fopen((base + "/\xe9t\xe9").c_str(), "w");
    ASSERT_NE(loose, nullptr);
    std::fclose(loose);
    // Folders their owner may not write or list.
    ASSERT_EQ(::chmod((base + "/a").c_str(), 0500), 0);
    ASSERT_EQ(::chmod((base + "/\xff\xfe").c_str(), 0), 0);

    // The second argument set to true removes the base too; the next test passes false and the
    // base stays.
    const TreeDeletion result = DeleteFolderTree(base, true);
    EXPECT_FALSE(QFileInfo::exists(doomed));
    EXPECT_EQ(QDir(outside).entryList(QDir::Files).size(), 2);
    // The four folders are doomed itself, "a" and the two folders with non-UTF-8 names.
    EXPECT_EQ(result.dirs, 4u);
    EXPECT_EQ(result.files, 9u);  // 2 in a, hidden, pipe, 2 links, 3 non-UTF-8 names
    EXPECT_EQ(result.errors, 0u);
    EXPECT_TRUE(result.failures.empty());
}

TEST(FolderTreeTest, KeepingTheBaseEmptiesItAndAChosenLinkGoesAsALink)
{
    TempDir dir;
    const QString base = dir.mkdir("base");
    WriteFiles(base + "/sub", 1);
    dir.write("base/g", "x");
    // The base has no write permission for its owner; it is still emptied, and its 0500 mode is
    // checked afterwards.
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0500), 0);
    TreeDeletion result = DeleteFolderTree(Native(base), false);
    EXPECT_EQ(EntryCount(Native(base)), 0);
    EXPECT_EQ(ModeOf(base), 0500u);
    // With the base kept, only "sub" counts as a removed folder; the two files are sub/f0 and g.
    EXPECT_EQ(result.dirs, 1u);
    EXPECT_EQ(result.files, 2u);

    const QString target = dir.mkdir("target");
    WriteFiles(target, 1);
    ASSERT_TRUE(QFile::link(target, dir.file("chosen")));
    result = DeleteFolderTree(Native(dir.file("chosen")), false);  // the contents of a link: nothing
    EXPECT_EQ(result.dirs + result.files + result.errors, 0u);
    result = DeleteFolderTree(Native(dir.file("chosen")), true);
    // Deleting the chosen link itself removes only the link: the target keeps its file, and the
    // link is counted in dirs.
    EXPECT_FALSE(QFileInfo(dir.file("chosen")).isSymLink());
    EXPECT_EQ(EntryCount(Native(target)), 1);
    EXPECT_EQ(result.dirs, 1u);

    // A missing path, a plain file and an empty path each give all-zero counts.
    for (const QString& notAFolder : {dir.file("missing"), dir.write("file", "x"), QString()}) {
        result = DeleteFolderTree(Native(notAFolder), true);
        EXPECT_EQ(result.dirs + result.files + result.errors, 0u) << notAFolder.toStdString();
    }
}

// A file that cannot go names itself; its folder and all above stay, with
// the modes they had.
TEST(FolderTreeTest, AFileThatStaysIsNamedWithItsReasonAndFoldersKeepTheirModes)
{
    TempDir dir;
    const QString doomed = dir.mkdir("doomed");
    WriteFiles(doomed + "/free", 1);
    const QString locked = dir.mkdir("doomed/ro/locked");
    dir.write("doomed/ro/locked/kept.txt", "x");
    dir.write("doomed/gone.txt", "x");
    ASSERT_EQ(::chmod(QFile::encodeName(doomed + "/ro").constData(), 0500), 0);
    // The immutable flag makes kept.txt impossible to remove; without that flag the test skips.
    LockedFolder lock(locked);
    if (!lock.immutable())
        GTEST_SKIP() << "needs the immutable flag (root on a file system that has it)";

    const TreeDeletion result = DeleteFolderTree(Native(doomed), true);
    EXPECT_TRUE(QFileInfo::exists(locked + "/kept.txt"));
    EXPECT_FALSE(QFileInfo::exists(doomed + "/free"));
    EXPECT_FALSE(QFileInfo::exists(doomed + "/gone.txt"));
    // ro keeps its 0500 mode after the walk.
    EXPECT_EQ(ModeOf(doomed + "/ro"), 0500u);
    // The file; then ro and doomed, which stay only because of it.
    EXPECT_EQ(result.errors, 3u);
    ASSERT_EQ(result.failures.size(), 1u);
    // The failure is reported under its native path, and the immutable flag gives EPERM.
    EXPECT_EQ(result.failures[0].path, Native(locked + "/kept.txt"));
    EXPECT_EQ(result.failures[0].error, EPERM);
}

// While the walk is busy in aaa/, another process puts a link to victim/ in
// place of zzz/: the link goes, victim/ stays whole.
TEST(FolderTreeTest, AFolderSwappedForALinkDuringTheWalkIsNotFollowed)
{
    // 20,000 files keep the walk busy in aaa long enough for the other thread to act; it takes up
    // to 10 attempts to get 3 in which the swap landed.
    constexpr int kFiles = 20000;
    int hits = 0;
    for (int attempt = 0; attempt < 10 && hits < 3; ++attempt) {
        TempDir dir;
        const QString victim = dir.mkdir("victim");
        WriteFiles(victim, 5);
        const QString doomed = dir.mkdir("doomed");
        WriteFiles(doomed + "/aaa", kFiles);
        WriteFiles(doomed + "/zzz", 1);
        const std::string swap = Native(dir.file("swap"));
        const std::string zzz = Native(doomed + "/zzz");
        ASSERT_EQ(::symlink(Native(victim).c_str(), swap.c_str()), 0);

        std::atomic<bool> swapped = false;
        std::thread swapper([&] {
            const std::string aaa = Native(doomed + "/aaa");
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (std::chrono::steady_clock::now() < deadline) {
                // Polls until aaa has fewer than kFiles entries, which means the deletion has
                // started in it, and gives up after 120 seconds.
                const int left = EntryCount(aaa);
                if (left < 0)
                    return;  // too late: aaa is gone
                if (left < kFiles) {
                    // RENAME_EXCHANGE swaps the two names atomically: zzz becomes the link to
                    // victim, and the real zzz folder moves out under the "swap" name.
                    swapped = ::renameat2(AT_FDCWD, swap.c_str(), AT_FDCWD, zzz.c_str(), RENAME_EXCHANGE) == 0;
                    return;
                }
            }
        });
        const TreeDeletion result = DeleteFolderTree(Native(doomed), true);
        swapper.join();

        // victim must stay whole on every attempt, even one where the swap missed.
        EXPECT_EQ(QDir(victim).entryList(QDir::Files).size(), 5);
        if (!swapped)
            continue;
        ++hits;
        EXPECT_FALSE(QFileInfo::exists(doomed));
        EXPECT_EQ(result.errors, 0u);
        // The real zzz's file left doomed with the swap, so only aaa's files and the link are
        // removed.
        EXPECT_EQ(result.files, unsigned(kFiles + 1));  // aaa's files and the link
    }
    EXPECT_EQ(hits, 3) << "the link never came while the walk was busy";
}

// 20,000 folders deep under the usual limit of 1,024 descriptors: the
// deletion goes to the bottom and removes everything.
TEST(FolderTreeTest, ATreeDeeperThanTheDescriptorLimitIsDeletedWhole)
{
    const ScopedFileLimit limit;
    TempDir dir(TempDir::Place::InMemory);
    // The tree is built in a TempDir placed in memory.
    const DeepTree deep(Native(dir.file("deep")), 20000, "d", "bottom.png", "x");
    const TreeDeletion result = DeleteFolderTree(deep.top(), true);
    EXPECT_EQ(result.errors, 0u);
    // One more folder than the depth given to DeepTree, so the top folder is counted as well.
    EXPECT_EQ(result.dirs, 20001u);
    EXPECT_EQ(result.files, 1u);
    // The top folder is removed too, leaving the temp folder empty.
    EXPECT_EQ(EntryCount(Native(dir.path())), 0);
}

// The folder chosen is the one deleted: what takes its place after it was
// chosen (another folder, a link to one, nothing) is left alone.
TEST(FolderTreeTest, OnlyTheChosenFolderIsDeleted)
{
    TempDir dir;
    const QString other = dir.mkdir("other");
    WriteFiles(other, 2);
    for (const char* replacement : {"folder", "link", "nothing"}) {
        SCOPED_TRACE(replacement);
        const QString doomed = dir.mkdir("doomed");
        WriteFiles(doomed, 1);
        // The folder is taken when the ChosenFolder is made; the renames that follow happen after
        // that.
        const ChosenFolder chosen(Native(doomed));
        ASSERT_TRUE(QDir().rename(doomed, dir.file(QStringLiteral("chosen-") + replacement)));
        if (std::strcmp(replacement, "folder") == 0) {
            ASSERT_TRUE(QDir().rename(other, doomed));
        } else if (std::strcmp(replacement, "link") == 0) {
            ASSERT_TRUE(QFile::link(other, doomed));
        }

        const TreeDeletion result = DeleteFolderTree(chosen, true);
        // The deletion sees that the path no longer leads to the chosen folder: it removes nothing
        // and reports ESTALE.
        EXPECT_TRUE(result.replaced);
        EXPECT_EQ(result.dirs + result.files, 0u);
        ASSERT_EQ(result.failures.size(), 1u);
        EXPECT_EQ(result.failures[0].error, ESTALE);
        // The chosen folder, now under its new name, still has its file.
        EXPECT_EQ(QDir(dir.file(QStringLiteral("chosen-") + replacement)).entryList(QDir::Files).size(), 1);
        if (std::strcmp(replacement, "folder") == 0) {
            // Puts "other" back under its own name before the next case.
            ASSERT_TRUE(QDir().rename(doomed, other));
        }
        // Removes the link left by the "link" case so that the next case can make doomed again.
        QFile::remove(doomed);
        EXPECT_EQ(QDir(other).entryList(QDir::Files).size(), 2);
    }
}

TEST(FolderTreeTest, NewFoldersStayInsideTheFolder)
{
    TempDir dir;
    const QString outside = dir.mkdir("outside");
    const QString folder = dir.mkdir("folder");
    dir.mkdir("folder/inner");
    ASSERT_TRUE(QFile::link(outside, folder + "/link"));
    ASSERT_TRUE(QFile::link("inner", folder + "/near"));
    dir.write("folder/file", "x");
    const std::string base = Native(folder);

    // Empty and "." components are dropped, and the path that comes back is the cleaned one.
    PathError made = MakeFolderBeneath(base, "a//b/./c");
    EXPECT_EQ(made.error, 0);
    EXPECT_EQ(made.path, base + "/a/b/c");
    EXPECT_TRUE(QFileInfo(folder + "/a/b/c").isDir());
    made = MakeFolderBeneath(base, "near/new");  // a link that stays inside
    EXPECT_EQ(made.error, 0);
    EXPECT_TRUE(QFileInfo(folder + "/inner/new").isDir());
    // An empty name gives the base itself.
    made = MakeFolderBeneath(base, "");
    EXPECT_EQ(made.error, 0);
    EXPECT_EQ(made.path, base);

    struct Case {
        const char* name;
        int error;
    };
    // Each way out gives EXDEV: a link leading outside, that link itself, "..", ".." below a
    // folder, and an absolute name; a file on the way gives ENOTDIR.
    for (const Case& c : {Case{"link/new", EXDEV}, Case{"link", EXDEV}, Case{"../new", EXDEV},
                          Case{"a/../../new", EXDEV}, Case{"/new", EXDEV}, Case{"file/new", ENOTDIR}}) {
        made = MakeFolderBeneath(base, c.name);
        EXPECT_EQ(made.error, c.error) << c.name;
    }
    // None of the refused names made anything outside the folder.
    EXPECT_EQ(EntryCount(Native(outside)), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.file("new")));
}

// Bind mounts of the same file system and other file systems inside the tree
// are not entered; a folder bind-mounted under another name keeps its
// protection.
TEST(FolderTreeMounts, MountsInsideAreNotEnteredAndOtherNamesOfKeptFoldersAreKept)
{
    // The rest of the test runs in a private mount namespace, so its mounts are not seen outside
    // it.
    RUN_REST_IN_PRIVATE_MOUNT_NAMESPACE();
    TempDir dir;
    const QString elsewhere = dir.mkdir("elsewhere");
    WriteFiles(elsewhere, 3);
    const QString doomed = dir.mkdir("doomed");
    WriteFiles(doomed + "/own", 2);
    const QString bound = dir.mkdir("doomed/mnt");
    const QString disk = dir.mkdir("doomed/disk");
    const QString home = dir.mkdir("home/user");
    const QString documents = dir.mkdir("home/user/Documents");
    const QString alias = dir.mkdir("alias/user");
    const ScopedMount bind(elsewhere, bound);
    if (!bind.error().isEmpty())
        GTEST_SKIP() << "cannot bind-mount here: " << bind.error().toStdString();
    // Mounts a file system of its own on disk, so files written there live on another file system.
    const ScopedMount memory(disk, 64);
    ASSERT_TRUE(memory.error().isEmpty()) << memory.error().toStdString();
    WriteFiles(disk, 2);
    // Binds home/user onto alias/user, so the kept folders can also be reached under another name.
    const ScopedMount homeAlias(home, alias);
    ASSERT_TRUE(homeAlias.error().isEmpty()) << homeAlias.error().toStdString();

    const std::vector<std::string> kept{Native(home), Native(documents)};
    // Mount points inside the tree, the kept folders under their other names, and the parent of a
    // kept folder are all kept.
    for (const QString& path : {bound, disk, alias, alias + "/Documents", dir.file("home")})
        EXPECT_TRUE(IsKeptFolder(Native(path), kept)) << path.toStdString();
    // A path below a kept folder is not kept by that fact alone.
    for (const QString& path : {doomed, doomed + "/own", home + "/other"})
        EXPECT_FALSE(IsKeptFolder(Native(path), kept)) << path.toStdString();
    EXPECT_TRUE(IsMountRoot(Native(bound)));
    EXPECT_FALSE(IsMountRoot(Native(doomed)));

    const TreeDeletion result = DeleteFolderTree(Native(doomed), true);
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(QDir(disk).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(doomed + "/own"));
    EXPECT_EQ(result.files, 2u);
    ASSERT_EQ(result.failures.size(), 2u);
    // The failures come in this order, disk before bound, each with EXDEV for a mount that was not
    // entered.
    EXPECT_EQ(result.failures[0].path, Native(disk));
    EXPECT_EQ(result.failures[0].error, EXDEV);
    EXPECT_EQ(result.failures[1].path, Native(bound));
    EXPECT_EQ(result.failures[1].error, EXDEV);
    EXPECT_EQ(result.errors, 3u);  // the two mount points and doomed
}

} // namespace
} // namespace vexelto
