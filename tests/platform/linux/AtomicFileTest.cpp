#include "platform/AtomicFile.h"

#include "platform/FileFaults.h"

#include "common/LockedFolder.h"
#include "common/MountNamespace.h"
#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vexelto;

namespace {

std::string Path(const TempDir& dir, const char* name)
{
    return dir.file(QString::fromLatin1(name)).toStdString();
}

void WriteBytes(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path);
}

QByteArray Contents(const std::string& path)
{
    return ReadFileBytes(QString::fromStdString(path));
}

QStringList Entries(const TempDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

std::vector<std::uint8_t> Bytes(const char* s)
{
    return std::vector<std::uint8_t>(s, s + std::strlen(s));
}

// The message of the error that writing text to path throws, or "no error".
std::string WriteFailure(const std::string& path, const char* text)
{
    try {
        WriteFileAtomically(path, Bytes(text));
    } catch (const FileWriteError& e) {
        return e.what();
    }
    return "no error";
}

// A file that appears at the target, as each kind of thing, while commit()
// waits for the disk or just before it gives the file the target's name: it
// is judged by the rules for one that was there from the start. withTempName:
// the staged file has a hidden temporary name rather than none.
void ExpectWhatAppearsToBeJudgedLikeWhatWasThere(bool withTempName)
{
    const bool root = ::geteuid() == 0;
    const struct {
        const char* what;
        std::function<void(const std::string&)> appear;
        std::string failure; // empty: replaced
    } cases[] = {
        {"a file marked read-only",
         [](const std::string& path) {
             WriteBytes(path, "theirs");
             ::chmod(path.c_str(), 0444);
         },
         ": cannot write file: Permission denied"},
        {"a FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); },
         ": not replaced: it is not a regular file"},
        {"a link", [](const std::string& path) { ::symlink("elsewhere.bmp", path.c_str()); },
         ": not replaced: it is not a regular file"},
        {"another user's file",
         [root](const std::string& path) {
             WriteBytes(path, "theirs");
             ::chmod(path.c_str(), 0640);
             if (root)
                 ::chown(path.c_str(), 1234, 2345);
         },
         ""},
    };
    const std::pair<FileStep, const char*> steps[] = {{FileStep::Sync, "while syncing"},
                                                      {FileStep::Rename, "at the name"}};
    for (const auto& [step, stepName] : steps) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + stepName);
            TempDir dir;
            const std::string target = Path(dir, "out.bmp");
            struct stat appeared {};
            {
                StagedFile file(target);
                file.write(0, Bytes("new"));
                const ScopedFileFault race(step, 1, [&] {
                    EXPECT_EQ(Entries(dir).size(), withTempName ? 1 : 0);
                    c.appear(target);
                    ::lstat(target.c_str(), &appeared);
                }, "/out.bmp");
                try {
                    file.commit();
                    EXPECT_EQ(c.failure, "") << "replaced";
                } catch (const FileWriteError& e) {
                    EXPECT_EQ(std::string(e.what()), target + c.failure);
                }
                EXPECT_GE(race.calls(), 1);
            }
            struct stat now {};
            ASSERT_EQ(::lstat(target.c_str(), &now), 0);
            EXPECT_EQ(Entries(dir), QStringList{"out.bmp"});
            if (!c.failure.empty()) {
                EXPECT_EQ(now.st_ino, appeared.st_ino) << "not the file that appeared";
                continue;
            }
            EXPECT_EQ(Contents(target), "new");
            EXPECT_EQ(now.st_mode & 07777, 0640u);
            if (root) {
                EXPECT_EQ(now.st_uid, 1234u);
                EXPECT_EQ(now.st_gid, 2345u);
            }
        }
    }
}

} // namespace

TEST(AtomicWrite, ReplacesTheFileWithUsualPermissions)
{
    TempDir dir;
    const std::string target = Path(dir, "out.bmp");
    WriteBytes(target, "old contents");
    WriteFileAtomically(target, Bytes("new"));
    EXPECT_EQ(Contents(target), "new");
    EXPECT_EQ(Entries(dir), QStringList{"out.bmp"});

    WriteFileAtomically(Path(dir, "fresh.bmp"), Bytes("x"));
    struct stat st {};
    ASSERT_EQ(::stat(Path(dir, "fresh.bmp").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0044, 0u) << "not readable by others, like a temporary file";
}

TEST(AtomicWrite, FailuresNameTheFileAndLeaveNothingBehind)
{
    TempDir dir;
    const std::string missingFolder = Path(dir, "nowhere/out.bmp");
    EXPECT_EQ(WriteFailure(missingFolder, "x"), missingFolder + ": cannot write file: No such file or directory");

    // What is not a regular file is never replaced: a folder, a FIFO (a
    // reader waiting on it would lose its writer).
    dir.mkdir("taken.bmp");
    WriteBytes(Path(dir, "taken.bmp/keep"), "k");
    const std::string fifo = Path(dir, "fifo.bmp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& taken : {Path(dir, "taken.bmp"), fifo})
        EXPECT_EQ(WriteFailure(taken, "x"), taken + ": not replaced: it is not a regular file");
    EXPECT_EQ(Entries(dir), (QStringList{"fifo.bmp", "taken.bmp"}));
    EXPECT_TRUE(QFile::exists(dir.file("taken.bmp/keep")));
    struct stat info {};
    EXPECT_TRUE(::lstat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
}

TEST(StagedFile, AFileThatAppearsWhileTheDiskIsBusyIsJudgedLikeOneFoundThere)
{
    ExpectWhatAppearsToBeJudgedLikeWhatWasThere(false);
}

// Without /proc an unnamed file cannot be given a name: the staged file has a
// temporary name, renamed without replacing, and the same rules hold.
TEST(StagedFile, WithATemporaryNameAFileThatAppearsIsJudgedToo)
{
    RUN_REST_IN_PRIVATE_MOUNT_NAMESPACE();
    const ScopedMount noProc(QStringLiteral("/proc"), 64);
    if (!noProc.error().isEmpty())
        GTEST_SKIP() << "cannot hide /proc here: " << noProc.error().toStdString();
    ExpectWhatAppearsToBeJudgedLikeWhatWasThere(true);
}

// Run as root over a user's file, the new file is still that user's, with
// the old permissions, but never a set-user-id, set-group-id or sticky bit.
TEST(AtomicWrite, KeepsOwnerGroupAndPermissionsButNoSpecialBits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    TempDir dir;
    const std::string target = Path(dir, "out.bmp");
    WriteBytes(target, "old");
    ASSERT_EQ(::chown(target.c_str(), 1234, 2345), 0);
    ASSERT_EQ(::chmod(target.c_str(), 07754), 0);
    WriteFileAtomically(target, Bytes("new"));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(Contents(target), "new");
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 2345u);
    EXPECT_EQ(st.st_mode & 07777, 0754u);
}

// In a sticky folder everybody may write (/tmp), a link that belongs neither
// to us nor to the folder's owner may have been planted to aim our write at
// a file of ours: refused, as the kernel's protected_symlinks rule does.
TEST(AtomicWrite, ForeignLinkInASharedStickyFolderIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a link that belongs to another user";
    TempDir shared, mine;
    ASSERT_EQ(::chmod(shared.path().toLocal8Bit().constData(), 01777), 0);
    const std::string victim = Path(mine, "precious.bmp");
    WriteBytes(victim, "precious");
    const std::string link = Path(shared, "out.bmp");
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), 1234, 1234), 0);
    try {
        WriteFileAtomically(link, Bytes("new"));
        ADD_FAILURE() << "no error";
    } catch (const FileWriteError& e) {
        EXPECT_EQ(e.kind(), FileWriteError::Kind::ForeignLink);
        EXPECT_EQ(std::string(e.what()).rfind(link + ": ", 0), 0u) << e.what();
    }
    EXPECT_EQ(Contents(victim), "precious");

    // The same link of our own is followed.
    ASSERT_EQ(::lchown(link.c_str(), ::geteuid(), ::getegid()), 0);
    WriteFileAtomically(link, Bytes("new"));
    EXPECT_EQ(Contents(victim), "new");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
}

TEST(AtomicWrite, ReadOnlyTargetIsNotReplaced)
{
    TempDir dir;
    const std::string target = Path(dir, "kept.bmp");
    WriteBytes(target, "protected");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_EQ(WriteFailure(target, "new"), target + ": cannot write file: Permission denied");
    EXPECT_EQ(Contents(target), "protected");
    EXPECT_EQ(Entries(dir), QStringList{"kept.bmp"});
}

TEST(AtomicWrite, TheLongestFileNameTheFolderTakes)
{
    TempDir dir;
    // 255 bytes, the limit of common Linux file systems.
    const std::string name = std::string(251, 'n') + ".bmp";
    ASSERT_EQ(name.size(), 255u);
    const std::string target = dir.path().toStdString() + "/" + name;
    WriteFileAtomically(target, Bytes("new"));
    EXPECT_EQ(Contents(target), "new");
    EXPECT_EQ(Entries(dir).size(), 1);
}


TEST(AtomicWrite, ReadOnlyFolderKeepsTheOldFile)
{
    TempDir dir;
    const std::string target = Path(dir, "out.bmp");
    WriteBytes(target, "old");
    {
        LockedFolder lock(dir.path());
        if (!lock.locked())
            GTEST_SKIP() << "cannot make a folder unwritable for this user";
        const std::string failure = WriteFailure(target, "new");
        EXPECT_EQ(failure.rfind(target + ": cannot write file: ", 0), 0u) << failure;
    }
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(Entries(dir), QStringList{"out.bmp"});
}

TEST(AtomicWrite, SymbolicLinksAreWrittenThrough)
{
    // The link stays a link; its target is replaced in the target's own
    // folder, so no temporary file is left beside the link either.
    TempDir dir;
    dir.mkdir("real");
    const std::string target = Path(dir, "real/out.bmp");
    WriteBytes(target, "old");
    const std::string link = Path(dir, "link.bmp");
    ASSERT_EQ(::symlink("real/out.bmp", link.c_str()), 0);
    WriteFileAtomically(link, Bytes("new"));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
    EXPECT_EQ(Contents(target), "new");
    EXPECT_EQ(Entries(dir), (QStringList{"link.bmp", "real"}));

    // A link to a file that does not exist yet creates that file.
    const std::string dangling = Path(dir, "dangling.bmp");
    ASSERT_EQ(::symlink("real/later.bmp", dangling.c_str()), 0);
    WriteFileAtomically(dangling, Bytes("x"));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(dangling)).isSymLink());
    EXPECT_TRUE(QFile::exists(dir.file("real/later.bmp")));

    // A loop of links is an error naming the path asked for.
    const std::string loop = Path(dir, "loop.bmp");
    ASSERT_EQ(::symlink("loop.bmp", loop.c_str()), 0);
    const std::string failure = WriteFailure(loop, "x");
    EXPECT_EQ(failure.rfind(loop + ": cannot write file: ", 0), 0u) << failure;
}

// A full disk, a failing one, a quota or a file system remounted read-only,
// at each step of the write: the old file stays byte for byte, no temporary
// file is left, and the message names the file and the reason.
TEST(AtomicWrite, EveryFailingStepKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const std::pair<FileStep, const char*> steps[] = {
        {FileStep::Write, "write"}, {FileStep::Sync, "sync"}, {FileStep::Rename, "rename"}};
    for (const auto& [step, stepName] : steps) {
        for (const int error : {ENOSPC, EIO, EDQUOT, EROFS}) {
            SCOPED_TRACE(std::string(stepName) + ": " + std::strerror(error));
            TempDir dir;
            const std::string target = Path(dir, "out.bmp");
            WriteBytes(target, "old contents");
            const std::string fresh = Path(dir, "fresh.bmp");
            {
                ScopedFileFault fault(step, 1, error);
                try {
                    WriteFileAtomically(target, Bytes("new contents, longer than the old"));
                    ADD_FAILURE() << "no error";
                } catch (const FileWriteError& e) {
                    EXPECT_EQ(std::string(e.what()), target + ": cannot write file: " + std::strerror(error));
                    EXPECT_EQ(e.error(), error);
                }
                EXPECT_EQ(fault.calls(), 1);
            }
            {
                ScopedFileFault fault(step, 1, error);
                EXPECT_THROW(WriteFileAtomically(fresh, Bytes("x")), FileWriteError);
            }
            EXPECT_EQ(Contents(target), "old contents");
            EXPECT_EQ(Entries(dir), QStringList{"out.bmp"});
        }
    }
}

TEST(AtomicWrite, OnlyTheNthCallOfAStepFails)
{
    TempDir dir;
    ScopedFileFault fault(FileStep::Rename, 2, ENOSPC);
    WriteFileAtomically(Path(dir, "a.bmp"), Bytes("a"));
    EXPECT_THROW(WriteFileAtomically(Path(dir, "b.bmp"), Bytes("b")), FileWriteError);
    WriteFileAtomically(Path(dir, "c.bmp"), Bytes("c"));
    EXPECT_EQ(fault.calls(), 3);
    EXPECT_EQ(Entries(dir), (QStringList{"a.bmp", "c.bmp"}));
}
