/*
 * Checks WalkFolderTree, which walks a folder tree from a root and returns a FolderWalk. It holds
 * the folders walked, each a WalkedFolder with its parent's index and its files, and the folders
 * passed, each a PassedFolder with its path, a reason and an errno. The helpers turn the walk into
 * maps keyed by path below the root, so the tests compare whole trees at once. Links to folders,
 * an excluded folder, unreadable folders and other mounts are expected among the folders passed,
 * never among the folders walked.
 */
#include "platform/FolderWalk.h"

#include "common/MountNamespace.h"
#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexelto;

namespace {

std::string Native(const TempDir& dir, const std::string& name = {})
{
    // An empty name gives the temp folder's path itself.
    return dir.path().toStdString() + (name.empty() ? "" : "/" + name);
}

void Touch(const std::string& path)
{
    // Creates an empty file, truncating any that is already there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
}

// Each folder walked, by its place below the root, with its files sorted.
std::map<std::string, std::vector<std::string>> Folders(const FolderWalk& walk)
{
    std::map<std::string, std::vector<std::string>> folders;
    for (std::size_t i = 0; i < walk.folders.size(); ++i) {
        std::vector<std::string> files = walk.folders[i].files;
        std::sort(files.begin(), files.end());
        // RelativePath builds the place from the chain of parent indexes; the root gives "".
        const std::string relative = RelativePath(walk.folders, i);
        // A second folder with the same place makes emplace fail, which shows a folder walked
        // twice.
        EXPECT_TRUE(folders.emplace(relative, files).second) << "walked twice: " << relative;
    }
    return folders;
}

std::map<std::string, PassedFolder::Why> Passed(const FolderWalk& walk, const std::string& root)
{
    std::map<std::string, PassedFolder::Why> passed;
    for (const PassedFolder& folder : walk.passed)
        passed.emplace(folder.path.substr(root.size()), folder.why);
    return passed;
}

class FolderWalkTest : public testing::Test {
protected:
    TempDir dir;
};

// Every folder once, by its bytes; files are whatever is not a folder (links
// to files and FIFOs too, dangling links not); a link to a folder is passed
// and named, never followed; the excluded folder is known by identity, not by
// the name it was given.
TEST_F(FolderWalkTest, ListsEveryFolderOnceByItsBytesAndFollowsNoLink)
{
    const std::string root = Native(dir, "root");
    for (const char* folder : {"root", "root/sub", "root/sub/deeper", "root/caf\xE9", "root/with space", "root/out", "elsewhere"})
        ASSERT_EQ(::mkdir(Native(dir, folder).c_str(), 0755), 0) << folder;
    for (const char* file : {"root/f.png", "root/sub/g.png", "root/sub/deeper/h.png", "root/caf\xE9/i\xFF.png",
                             "root/with space/j k.png", "root/out/o.bmp", "elsewhere/e.png"})
        Touch(Native(dir, file));
    ASSERT_EQ(::symlink("../elsewhere", (root + "/folder-link").c_str()), 0);
    ASSERT_EQ(::symlink("f.png", (root + "/file-link.png").c_str()), 0);
    ASSERT_EQ(::symlink("missing.png", (root + "/dangling.png").c_str()), 0);
    ASSERT_EQ(::mkfifo((root + "/sub/pipe.png").c_str(), 0600), 0);
    // out-link, outside the root, leads back to root/out and is given as the folder to exclude, so
    // out must be known by identity.
    ASSERT_EQ(::symlink("../root/out", Native(dir, "elsewhere/out-link").c_str()), 0);

    const FolderWalk walk = WalkFolderTree(root, Native(dir, "elsewhere/out-link"));
    ASSERT_FALSE(walk.folders.empty());
    EXPECT_EQ(walk.folders.front().parent, WalkedFolder::kNoParent);
    // dangling.png is missing from the files, and the link to a folder is not among them either.
    EXPECT_EQ(Folders(walk), (std::map<std::string, std::vector<std::string>>{
                                 {"", {"f.png", "file-link.png"}},
                                 {"caf\xE9", {"i\xFF.png"}},
                                 {"sub", {"g.png", "pipe.png"}},
                                 {"sub/deeper", {"h.png"}},
                                 {"with space", {"j k.png"}},
                             }));
    EXPECT_EQ(Passed(walk, root), (std::map<std::string, PassedFolder::Why>{
                                      {"/folder-link", PassedFolder::Why::Link},
                                      {"/out", PassedFolder::Why::Excluded},
                                  }));

    // The root itself may be a link; the excluded folder may be the root, which is walked all the same.
    ASSERT_EQ(::symlink("root", Native(dir, "root-link").c_str()), 0);
    // Through the link, with the root itself excluded, six folders are walked: out is walked now,
    // and only folder-link is passed.
    const FolderWalk throughLink = WalkFolderTree(Native(dir, "root-link"), root);
    EXPECT_EQ(Folders(throughLink).size(), 6u);
    EXPECT_EQ(throughLink.passed.size(), 1u);

    // A missing root walks nothing and is reported once as unreadable with ENOENT.
    const FolderWalk missing = WalkFolderTree(Native(dir, "missing"));
    EXPECT_TRUE(missing.folders.empty());
    ASSERT_EQ(missing.passed.size(), 1u);
    EXPECT_EQ(missing.passed[0].why, PassedFolder::Why::Unreadable);
    EXPECT_EQ(missing.passed[0].error, ENOENT);
}

TEST_F(FolderWalkTest, AFolderThatCannotBeReadIsNamedWithItsReason)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder (the command-line tests cover it as another user)";
    const std::string root = Native(dir, "root");
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/closed").c_str(), 0), 0);
    const FolderWalk walk = WalkFolderTree(root);
    ::chmod((root + "/closed").c_str(), 0755);
    ASSERT_EQ(walk.passed.size(), 1u);
    EXPECT_EQ(walk.passed[0].why, PassedFolder::Why::Unreadable);
    EXPECT_EQ(walk.passed[0].error, EACCES);
}

// Another file system, a bind mount of a folder elsewhere, and a bind mount
// of the root inside itself (which would never end) are not entered.
TEST(FolderWalkMounts, OtherMountsAreNotEntered)
{
    // Mounts are made in a private mount namespace so they do not reach the rest of the system.
    RUN_REST_IN_PRIVATE_MOUNT_NAMESPACE();
    TempDir dir;
    const QString root = dir.mkdir("root");
    dir.write("root/a.png", "x");
    dir.write("elsewhere/e.png", "x");
    const ScopedMount bind(dir.file("elsewhere"), dir.mkdir("root/bound"));
    if (!bind.error().isEmpty())
        GTEST_SKIP() << "cannot bind-mount here: " << bind.error().toStdString();
    const ScopedMount memory(dir.mkdir("root/disk"), 64);
    ASSERT_TRUE(memory.error().isEmpty()) << memory.error().toStdString();
    dir.write("root/disk/d.png", "x");
    // Binds the root onto a folder inside itself.
    const ScopedMount loop(root, dir.mkdir("root/loop"));
    ASSERT_TRUE(loop.error().isEmpty()) << loop.error().toStdString();

    const FolderWalk walk = WalkFolderTree(root.toStdString());
    EXPECT_EQ(Folders(walk), (std::map<std::string, std::vector<std::string>>{{"", {"a.png"}}}));
    EXPECT_EQ(Passed(walk, root.toStdString()), (std::map<std::string, PassedFolder::Why>{
                                                    {"/bound", PassedFolder::Why::OtherMount},
                                                    {"/disk", PassedFolder::Why::OtherMount},
                                                    {"/loop", PassedFolder::Why::OtherMount},
                                                }));
}

} // namespace
