#include "platform/AtomicFile.h"

#include "platform/FileFaults.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>
#include <thread>

using namespace vexelto;

namespace {

std::vector<std::uint8_t> Bytes(const char* s)
{
    return std::vector<std::uint8_t>(s, s + std::strlen(s));
}

QStringList Entries(const TempDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// A file written in pieces at their places and read back before it is put in
// place; dropped without commit() it leaves nothing, and the old file stays.
TEST(StagedFile, WritesAtOffsetsReadsBackAndIsInvisibleUntilCommitted)
{
    TempDir dir;
    const std::string target = dir.write("out.bmp", "old").toStdString();
    {
        StagedFile dropped(target);
        dropped.resize(4);
        dropped.write(0, Bytes("drop"));
    }
    EXPECT_EQ(Entries(dir), QStringList{"out.bmp"});
    EXPECT_EQ(ReadFileBytes(QString::fromStdString(target)), "old");

    StagedFile file(target);
    file.resize(10);
    file.write(6, Bytes("tail"));
    file.write(0, Bytes("he"));
    std::vector<std::uint8_t> back(10, 0xFF);
    file.read(0, back);
    EXPECT_EQ(back, (std::vector<std::uint8_t>{'h', 'e', 0, 0, 0, 0, 't', 'a', 'i', 'l'}));
    EXPECT_EQ(ReadFileBytes(QString::fromStdString(target)), "old");
    file.write(2, Bytes("llo "));
    {
        // Synced ahead of the commit (by another thread, in a run): once only.
        const ScopedFileFault count(FileStep::Sync, 1000, EIO, "/out.bmp");
        std::thread([&file] { file.syncData(); }).join();
        file.syncData();
        file.commit();
        EXPECT_EQ(count.calls(), 1);
    }
    EXPECT_EQ(ReadFileBytes(QString::fromStdString(target)), "hello tail");
    EXPECT_EQ(Entries(dir), QStringList{"out.bmp"});
    EXPECT_THROW(file.commit(), std::logic_error);
}

