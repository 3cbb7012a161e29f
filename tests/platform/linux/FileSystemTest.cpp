/*
 * Checks the Linux file-system helpers: listing the entries of a folder that are not folders,
 * creating a chain of folders with an error code, and stat-ing a path into kind, size and
 * identity. Each test builds its entries in a fresh TempDir with raw POSIX calls, so it can make
 * byte names, FIFOs and every kind of link. It then compares the helper's result with what it
 * made.
 */
#include "platform/FileSystem.h"

#include "common/AsNobody.h"
#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexelto;

namespace {

// Joins the temp folder's path and the name with "/", keeping the name's bytes as given.
std::string Native(const TempDir& dir, const std::string& name)
{
    return dir.path().toStdString() + "/" + name;
}

// Creates or truncates the file with mode 0644 and writes the bytes. An ASSERT here returns only
// from this helper, not from the calling test.
void Touch(const std::string& path, const char* bytes = "x")
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes, std::char_traits<char>::length(bytes)),
              ssize_t(std::char_traits<char>::length(bytes)));
    ::close(fd);
}

// Everything but folders is listed, links followed; names keep their bytes.
TEST(FileSystem, ListsEveryNonFolderEntryByItsBytes)
{
    TempDir dir;
    const std::string latin1 = "caf\xE9.png"; // not valid UTF-8
    Touch(Native(dir, latin1));
    Touch(Native(dir, ".hidden.png"));
    // The FIFO and the link to it are expected in the listing; the folder, the link to the folder
    // and the dangling link are not.
    ASSERT_EQ(::mkfifo(Native(dir, "pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("pipe.png", Native(dir, "link-to-pipe.png").c_str()), 0);
    ASSERT_EQ(::mkdir(Native(dir, "folder.png").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("folder.png", Native(dir, "link-to-folder.png").c_str()), 0);
    ASSERT_EQ(::symlink("missing.png", Native(dir, "dangling.png").c_str()), 0);

    std::vector<std::string> names = ListNonFolderEntries(dir.path().toStdString());
    // The listing has no fixed order, so it is sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.png", latin1, "link-to-pipe.png", "pipe.png"}));
    // A missing folder gives an empty list, just as an empty folder would; the error code in the
    // next test tells the two apart.
    EXPECT_TRUE(ListNonFolderEntries(Native(dir, "no-such-folder")).empty());
}

// Why a folder cannot be listed or made is told, so that it is not taken
// for a folder without files.
TEST(FileSystem, SaysWhyAFolderCannotBeListedOrMade)
{
    TempDir dir;
    // Starting from -1 shows that the call writes 0 on success, as checked after the second
    // listing.
    int error = -1;
    EXPECT_TRUE(ListNonFolderEntries(Native(dir, "no-such-folder"), &error).empty());
    EXPECT_EQ(error, ENOENT);
    ListNonFolderEntries(dir.path().toStdString(), &error);
    EXPECT_EQ(error, 0);

    Touch(Native(dir, "file"));
    // A name of 256 bytes is over the usual 255-byte limit for one component; with "/below" after
    // it, the long component is still what gives the error.
    const struct {
        std::string folder;
        int error;
    } cases[] = {
        {Native(dir, "a/b/c"), 0},
        {Native(dir, "file"), ENOTDIR},
        {Native(dir, "file/below"), ENOTDIR},
        {Native(dir, std::string(256, 'n')), ENAMETOOLONG},
        {Native(dir, std::string(256, 'n') + "/below"), ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // CreateFolders returns true exactly when the expected error is 0, and it reports the
        // errno either way.
        EXPECT_EQ(CreateFolders(c.folder, &error), c.error == 0);
        EXPECT_EQ(error, c.error);
    }

    const std::string locked = Native(dir, "locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0), 0);
    // The temp folder is opened to 0755 so that another user can reach "locked" but cannot make
    // "new" inside it.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    const FileSystemAsNobody asNobody; // root reads and writes anything
    // Only root that could not switch to nobody skips; the checks below need permissions that
    // bind.
    if (::geteuid() == 0 && !asNobody.active())
        GTEST_SKIP() << "cannot meet the file system as nobody";
    EXPECT_TRUE(ListNonFolderEntries(locked, &error).empty());
    EXPECT_EQ(error, EACCES);
    EXPECT_FALSE(CreateFolders(Native(dir, "new/folder"), &error));
    EXPECT_EQ(error, EACCES);
}

TEST(FileSystem, StatPathTellsKindSizeAndIdentityWithoutOpening)
{
    TempDir dir;
    Touch(Native(dir, "a.png"), "12345");
    ASSERT_EQ(::symlink("a.png", Native(dir, "link.png").c_str()), 0);
    ASSERT_EQ(::mkfifo(Native(dir, "pipe").c_str(), 0600), 0);

    const FileStatus file = StatPath(Native(dir, "a.png"));
    EXPECT_EQ(file.kind, FileStatus::Kind::Regular);
    EXPECT_EQ(file.size, 5u);
    // The link is followed, so it has the same identity as its target.
    EXPECT_TRUE(file.isSameFile(StatPath(Native(dir, "link.png"))));
    EXPECT_FALSE(file.isSameFile(StatPath(Native(dir, "pipe"))));
    EXPECT_EQ(StatPath(Native(dir, "pipe")).kind, FileStatus::Kind::Other); // and it did not block
    EXPECT_EQ(StatPath(dir.path().toStdString()).kind, FileStatus::Kind::Folder);
    EXPECT_EQ(StatPath(Native(dir, "missing")).kind, FileStatus::Kind::Missing);
    // Two missing paths never count as the same file.
    EXPECT_FALSE(StatPath(Native(dir, "missing")).isSameFile(StatPath(Native(dir, "missing2"))));
}

} // namespace
