/*
 * Checks the reader of compiled gettext catalogues: files written by msgfmt in both byte orders
 * must be read back, and damaged or hand-built files must be refused. Damage is done through the
 * header words (magic at 0, revision at 4, entry count at 8, id table offset at 12, text table
 * offset at 16) and through the 8-byte length/offset descriptors that those tables hold.
 */
#include "common/CatalogueFixture.h"

#include "localization/MoCatalog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <functional>

using namespace vexelto;

namespace {

#ifndef _WIN32 // msgfmt's own output: a Windows program under wine cannot start the host's msgfmt
const Entries RoundTripEntries = {
    {"Hello", "Hallo"},
    {"Folder for BMP images", "Ordner für BMP-Bilder"},
    {"Could not create directory:\n%s!", "Verzeichnis:\n%s\nkonnte nicht erstellt werden!"},
};

// Adds a plural entry and a context-bound entry to the plain ones, so plain lookups can be checked
// against entries that must answer differently.
QString poWithPluralAndContext()
{
    return PoText(RoundTripEntries)
        + "msgid \"%u file\"\nmsgid_plural \"%u files\"\nmsgstr[0] \"%u Datei\"\nmsgstr[1] \"%u Dateien\"\n\n"
          "msgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"Öffnen\"\n";
}

class MoRoundTrip : public ::testing::TestWithParam<ByteOrder> {};

TEST_P(MoRoundTrip, ReadsWhatMsgfmtWrote)
{
    const auto catalogue = MoCatalog::parse(CompileCatalogue(poWithPluralAndContext(), GetParam()));
    ASSERT_TRUE(catalogue.has_value());
    for (const auto& [id, text] : RoundTripEntries)
        EXPECT_EQ(catalogue->find(id), text) << id.toStdString();
    // A plural entry answers its singular id with its first form.
    EXPECT_EQ(catalogue->find("%u file"), "%u Datei");
    // The header (empty id) and context-bound entries never answer plain lookups.
    EXPECT_TRUE(catalogue->find("").isNull());
    EXPECT_TRUE(catalogue->find("Open").isNull());
    EXPECT_TRUE(catalogue->find("Goodbye").isNull());
}

INSTANTIATE_TEST_SUITE_P(BothByteOrders, MoRoundTrip,
                         ::testing::Values(ByteOrder::Little, ByteOrder::Big),
                         [](const auto& info) {
                             return std::string(info.param == ByteOrder::Big ? "Big" : "Little");
                         });
#endif

// Writes a 32-bit word least significant byte first. Together with word() below, this assumes a
// little-endian catalogue, which the check on the entry count in RejectsDamagedFiles confirms for
// the file used there.
void setWord(QByteArray& bytes, qsizetype offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xff);
}

quint32 word(const QByteArray& bytes, qsizetype offset)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(offset + i));
    return value;
}

struct Damage {
    const char* name;
    std::function<void(QByteArray&)> apply;
};

// Entries sorted by id: 0 = header, 1 = "Hello", 2 = "World".
// Descriptor of id i: idTable + 8 i (length, offset).
qsizetype idDescriptor(const QByteArray& mo, int i) { return word(mo, 12) + 8 * i; }
qsizetype textDescriptor(const QByteArray& mo, int i) { return word(mo, 16) + 8 * i; }

// Each entry breaks a single rule of the format, so every check in the reader is exercised on its
// own. Truncating to 27 bytes leaves less than the 28-byte header.
const Damage Damages[] = {
    {"shorter than the header", [](QByteArray& mo) { mo.truncate(27); }},
    {"cut inside the tables", [](QByteArray& mo) { mo.truncate(word(mo, 16) + 4); }},
    {"cut inside the strings", [](QByteArray& mo) { mo.chop(3); }},
    {"bad magic", [](QByteArray& mo) { setWord(mo, 0, 0x12345678); }},
    {"unknown revision", [](QByteArray& mo) { setWord(mo, 4, 0x00010000); }},
    {"entry count beyond the file", [](QByteArray& mo) { setWord(mo, 8, 0x7fffffff); }},
    {"id table beyond the end", [](QByteArray& mo) { setWord(mo, 12, quint32(mo.size())); }},
    {"text table offset wraps", [](QByteArray& mo) { setWord(mo, 16, 0xfffffff8); }},
    {"string offset beyond the end",
     [](QByteArray& mo) { setWord(mo, idDescriptor(mo, 1) + 4, quint32(mo.size() + 10)); }},
    {"huge string length", [](QByteArray& mo) { setWord(mo, textDescriptor(mo, 2), 0xffffffff); }},
    {"offset plus length wraps",
     [](QByteArray& mo) {
         // An offset of 0xfffffff0 plus a length of 0x20 is 0x100000010. That sum goes past 2^32,
         // and in 32-bit arithmetic it would come out as 0x10.
         setWord(mo, idDescriptor(mo, 1), 0x20);
         setWord(mo, idDescriptor(mo, 1) + 4, 0xfffffff0);
     }},
    {"length runs into the next string",
     [](QByteArray& mo) { setWord(mo, idDescriptor(mo, 1), word(mo, idDescriptor(mo, 1)) + 1); }},
};

TEST(MoCatalog, RejectsDamagedFiles)
{
    const QByteArray good = CompileCatalogue(PoText({{"Hello", "Hallo"}, {"World", "Welt"}}));
    ASSERT_TRUE(MoCatalog::parse(good).has_value());
    // Three entries: the header plus Hello and World, which the descriptor helpers index as 0 to
    // 2.
    ASSERT_EQ(word(good, 8), 3u);
    for (const Damage& damage : Damages) {
        QByteArray mo = good;
        damage.apply(mo);
        EXPECT_FALSE(MoCatalog::parse(mo).has_value()) << damage.name;
    }
}

// Descriptors may all point at one long string: a small file that would
// otherwise be copied and decoded once per entry.
TEST(MoCatalog, RejectsStringsSharedBetweenEntries)
{
    // Builds the file by hand. It has the 28-byte header, then 1000 id descriptors and 1000 text
    // descriptors of 8 bytes each (so tables = 16028), then the NUL-terminated ids "0" to "999",
    // then one 65536-byte string. Every text descriptor points at that one string. The file is
    // about 80 KB, yet the texts would add up to 1000 × 65536 bytes.
    const int count = 1000;
    const QByteArray shared(64 * 1024, 'x');
    QByteArray ids;
    QList<quint32> idOffsets;
    const qsizetype tables = 28 + 2 * 8 * count;
    for (int i = 0; i < count; ++i) {
        idOffsets << quint32(tables + ids.size());
        ids += QByteArray::number(i) + '\0';
    }
    const quint32 sharedOffset = quint32(tables + ids.size());
    QByteArray mo(tables, '\0');
    setWord(mo, 0, 0x950412de);
    setWord(mo, 8, count);
    setWord(mo, 12, 28);
    setWord(mo, 16, 28 + 8 * count);
    for (int i = 0; i < count; ++i) {
        setWord(mo, 28 + 8 * i, quint32(QByteArray::number(i).size()));
        setWord(mo, 28 + 8 * i + 4, idOffsets[i]);
        setWord(mo, 28 + 8 * (count + i), quint32(shared.size()));
        setWord(mo, 28 + 8 * (count + i) + 4, sharedOffset);
    }
    mo += ids + shared + '\0';
    EXPECT_FALSE(MoCatalog::parse(mo).has_value());
}

TEST(MoCatalog, LoadRefusesMissingAndOversizedFiles)
{
    TempDir dir;
    EXPECT_FALSE(MoCatalog::load(dir.file("missing.mo")).has_value());
    // A folder path is refused like a missing file.
    EXPECT_FALSE(MoCatalog::load(dir.path()).has_value());

    // A valid catalogue padded past the size limit (sparse, so cheap).
    const QString big = dir.write("big.mo", CompileCatalogue(PoText({{"Hello", "Hallo"}})));
    ASSERT_TRUE(MoCatalog::load(big).has_value());
    QFile file(big);
    // Grows the same file to one byte past MaxFileSize. A file that was accepted before is now
    // refused, so the refusal comes from its size alone.
    ASSERT_TRUE(file.resize(MoCatalog::MaxFileSize + 1));
    EXPECT_FALSE(MoCatalog::load(big).has_value());
}

} // namespace
