#include "support/VersionInfo.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace vexelto;

namespace {

// The record is found through the ELF section table, which a damaged file
// can make point anywhere.
TEST(VersionInfo, DamagedExecutablesAreReadSafely)
{
    TempDir dir;
    const QByteArray good = ReadFileBytes(VERSION_FIXTURE_FULL);
    ASSERT_GT(good.size(), 64);
    auto check = [&](const QByteArray& bytes, const std::string& what) {
        TFileVersionInfo info;
        const bool read = ReadFileVersionInfo(dir.write("damaged", bytes), info);
        // Either nothing, or the true record: never garbage.
        if (read) {
            EXPECT_EQ(info.Version, "3.4.5.6") << what;
        }
        return read;
    };
    for (const qsizetype length : {qsizetype(4), qsizetype(40), qsizetype(64), good.size() / 2,
                                   good.size() - 1})
        EXPECT_FALSE(check(good.left(length), "cut to " + std::to_string(length)));

    // Header fields: section table offset, entry size, count, name table index.
    struct Patch {
        int offset;
        QByteArray bytes;
    };
    const Patch patches[] = {
        {0x28, QByteArray(8, '\xFF')}, {0x3A, QByteArray("\x01\x00", 2)},
        {0x3C, QByteArray("\xFF\xFF", 2)}, {0x3E, QByteArray("\xFE\xFF", 2)},
        {0x3C, QByteArray("\x00\x00", 2)},
    };
    for (const Patch& p : patches) {
        QByteArray bytes = good;
        bytes.replace(p.offset, p.bytes.size(), p.bytes);
        EXPECT_FALSE(check(bytes, "header patch at " + std::to_string(p.offset)));
    }

    // Every 8-byte word of the section table set to all ones in turn.
    const quint64 tableOffset = qFromLittleEndian<quint64>(good.constData() + 0x28);
    ASSERT_LT(tableOffset, quint64(good.size()));
    for (qsizetype at = qsizetype(tableOffset); at + 8 <= good.size(); at += 8) {
        QByteArray bytes = good;
        bytes.replace(at, 8, QByteArray(8, '\xFF'));
        check(bytes, "table word at " + std::to_string(at));
    }
}

} // namespace
