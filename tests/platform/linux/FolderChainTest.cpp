#include "platform/FolderChain.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vexelto {
namespace {

std::uint64_t InodeOf(NativeHandle folder)
{
    const std::optional<EntryStatus> status = StatusAt(folder, "");
    return status ? status->inode : 0;
}

std::uint64_t InodeOf(const std::string& path)
{
    return InodeOf(OpenFolderAt(kNoHandle, path, FolderUse::Reach, Links::DoNotFollow).get());
}

// Deeper than the folders it keeps open: back up through "..", which counts
// only where it is the same folder, not the same path; where ".." leads
// elsewhere (the folder below was moved out), back by names from the top;
// where that way is gone too, no way back, and the chain stays where it is.
TEST(FolderChainTest, ComesBackOnlyToTheFoldersItWentThrough)
{
    TempDir dir;
    const std::string top = dir.mkdir("top").toStdString();
    dir.mkdir("top/a/b/c/d");
    const auto descend = [&](FolderChain& chain) {
        for (const char* name : {"a", "b", "c", "d"}) {
            UniqueHandle child = OpenFolderAt(chain.fd(), name, FolderUse::Reach, Links::DoNotFollow);
            ASSERT_TRUE(child) << name;
            const std::optional<EntryStatus> status = StatusAt(child.get(), "");
            chain.enter(std::move(child), *status, name);
        }
    };
    const auto open = [](const std::string& path) {
        UniqueHandle fd = OpenFolderAt(kNoHandle, path, FolderUse::Reach, Links::Follow);
        const EntryStatus status = *StatusAt(fd.get(), "");
        return FolderChain(std::move(fd), status, 2);
    };

    FolderChain chain = open(top);
    descend(chain);
    const std::uint64_t c = InodeOf(top + "/a/b/c");
    ASSERT_EQ(std::rename((top + "/a/b/c/d").c_str(), (top + "/moved").c_str()), 0);
    ASSERT_TRUE(chain.leave()); // ".." is the top now: c again by its names
    EXPECT_EQ(InodeOf(chain.fd()), c);
    ASSERT_EQ(std::rename((top + "/a").c_str(), (top + "/a2").c_str()), 0);
    ASSERT_TRUE(chain.leave()); // b by "..", wherever its path went
    EXPECT_EQ(InodeOf(chain.fd()), InodeOf(top + "/a2/b"));
    EXPECT_EQ(chain.pathOf(top, chain.depth()), top + "/a/b");

    ASSERT_EQ(std::rename((top + "/moved").c_str(), (top + "/a2/b/c/d").c_str()), 0);
    FolderChain lost = open(top);
    ASSERT_EQ(std::rename((top + "/a2").c_str(), (top + "/a").c_str()), 0);
    descend(lost);
    ASSERT_EQ(std::rename((top + "/a/b/c/d").c_str(), (top + "/moved").c_str()), 0);
    ASSERT_EQ(std::rename((top + "/a").c_str(), (top + "/a3").c_str()), 0);
    EXPECT_FALSE(lost.leave());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(lost.depth(), 4u);
}

} // namespace
} // namespace vexelto
