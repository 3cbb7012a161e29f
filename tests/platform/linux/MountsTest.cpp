/*
 * Checks the Linux mount table helpers and link resolution. ParseMountTable reads text in the
 * kernel's mounts format, and ScopedMountTable puts in place a table that NetworkMounts,
 * LocalPathOfNetworkPath and IsMountPoint then read. ResolveShortcut gives the folder a link leads
 * to.
 */
#include "platform/FolderLinks.h"
#include "platform/Mounts.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace vexelto {
namespace {

TEST(MountTableTest, ParsesTheKernelFormatWithItsEscapes)
{
    // Of five lines, the one with a single field and the empty one are skipped, leaving three
    // entries; \040 and \134 are the octal escapes for a space and a backslash.
    const std::vector<MountEntry> mounts = ParseMountTable(
        "/dev/vda1 / ext4 rw,relatime 0 0\n"
        "//nas/Photos\\040Archive /mnt/photos\\040archive cifs rw,vers=3.0 0 0\n"
        "broken-line\n"
        "\n"
        "server:/export /home/me/nfs\\134dir nfs4 rw 0 0\n");
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0].mountPoint, QStringLiteral("/"));
    EXPECT_EQ(mounts[1].source, QStringLiteral("//nas/Photos Archive"));
    EXPECT_EQ(mounts[1].mountPoint, QStringLiteral("/mnt/photos archive"));
    EXPECT_EQ(mounts[1].type, QStringLiteral("cifs"));
    EXPECT_EQ(mounts[2].mountPoint, QStringLiteral("/home/me/nfs\\dir"));
}

TEST(MountTableTest, NetworkMountsAreTheNetworkFileSystems)
{
    // cifs, nfs4, fuse.sshfs and 9p count as network file systems, ext4 and tmpfs do not; the
    // result keeps the table's order.
    ScopedMountTable table({{"/dev/sda1", "/", "ext4"},
                            {"//nas/share", "/mnt/share", "cifs"},
                            {"server:/export", "/mnt/export", "nfs4"},
                            {"me@host:/data", "/mnt/ssh", "fuse.sshfs"},
                            {"tmpfs", "/tmp", "tmpfs"},
                            {"hostshare", "/mnt/9p", "9p"}});
    QStringList points;
    for (const MountEntry& mount : NetworkMounts())
        points << mount.mountPoint;
    EXPECT_EQ(points, QStringList({"/mnt/share", "/mnt/export", "/mnt/ssh", "/mnt/9p"}));

    // The one-line table replaces the first, and it has no network mounts.
    ScopedMountTable none({{"/dev/sda1", "/", "ext4"}});
    EXPECT_TRUE(NetworkMounts().empty());
}

TEST(MountTableTest, NetworkPathsLeadToTheMountOfTheirShare)
{
    ScopedMountTable table({{"//nas/share", "/mnt/share", "cifs"},
                            {"//nas/share/deep", "/mnt/deep", "smb3"},
                            {"//other/share", "/media/other share", "cifs"},
                            {"server:/export", "/mnt/export", "nfs"},
                            {"//local/disk", "/mnt/local", "ext4"}});
    struct Case {
        const char* path;
        const char* local;
    };
    const Case cases[] = {
        {"//nas/share", "/mnt/share"},
        {"//NAS/Share/sub/dir/", "/mnt/share/sub/dir"},
        {"//nas/share/deep/x", "/mnt/deep/x"},
        {"smb://nas/share/sub", "/mnt/share/sub"},
        {"SMB://user@other/share/a", "/media/other share/a"},
        {"//nas/missing", ""},
        {"//nas", ""},
        {"//local/disk", ""},  // not a network file system
        {"/mnt/share", ""},    // not a network path
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalPathOfNetworkPath(c.path), QString::fromUtf8(c.local)) << c.path;
    EXPECT_TRUE(IsNetworkPath("//server/share"));
    EXPECT_TRUE(IsNetworkPath("smb://server/share"));
    EXPECT_FALSE(IsNetworkPath("/server/share"));
}

TEST(MountTableTest, MountPointsAreTheRootTheTableAndMountRoots)
{
    TempDir dir;
    const QString listed = dir.mkdir("listed");
    const QString plain = dir.mkdir("plain");
    ScopedMountTable table({{"//nas/share", listed, "cifs"}});
    EXPECT_TRUE(IsMountPoint("/"));
    // A trailing slash does not hide a mount point that is listed in the table.
    EXPECT_TRUE(IsMountPoint(listed + "/"));
    EXPECT_FALSE(IsMountPoint(plain));
    // /proc is checked only where it is there to see.
    if (QFileInfo("/proc/self").isDir()) {
        EXPECT_TRUE(IsMountPoint("/proc"));  // another file system than "/"
    }
}

TEST(FolderLinksTest, ALinkGivesItsTargetAndAnythingElseNothing)
{
    TempDir dir;
    const QString target = dir.mkdir("real/folder");
    ASSERT_TRUE(QFile::link("real/folder", dir.file("relative")));
    ASSERT_TRUE(QFile::link(target, dir.file("absolute")));
    QString resolved;
    // A relative link is resolved against the folder that holds the link, giving the same absolute
    // path as the absolute link.
    EXPECT_TRUE(ResolveShortcut(dir.file("relative"), resolved));
    EXPECT_EQ(resolved, target);
    EXPECT_TRUE(ResolveShortcut(dir.file("absolute"), resolved));
    EXPECT_EQ(resolved, target);
    // A path that is not a link gives false and clears what was resolved before.
    EXPECT_FALSE(ResolveShortcut(target, resolved));
    EXPECT_TRUE(resolved.isEmpty());
    EXPECT_FALSE(ResolveShortcut(dir.file("missing"), resolved));
}

} // namespace
} // namespace vexelto
