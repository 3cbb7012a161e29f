#include "engine/FileCollection.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdio>

using namespace vexelto;

namespace {

TEST(MatchesMask, WildcardsAndLetterCase)
{
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"a.png", "*.png", true},      {"A.PNG", "*.png", true},     {"a.png", "*.PNG", true},
        {"a.pngx", "*.png", false},    {"a.png", "?.png", true},     {"ab.png", "?.png", false},
        {".png", "*.png", true},       {"a.png", "a.png", true},     {"a.png", "b.png", false},
        {"a.b.png", "*.*.png", true},  {"abc", "a*c", true},         {"abc", "a*b", false},
        {"aXbXc", "*b*c", true},       {"", "*", true},              {"a", "", false},
        {"Ärger.png", "ä*.png", true}, {"x.png", " *.png", false},   {" x.png", " *.png", true},
        {"a[1].png", "a[1].png", true},{"a1.png", "a[1].png", false}, {"abc", "**c", true},
        // A final ".*" also matches the end of a name, so "*.*" matches every name.
        {"README", "*.*", true},       {"a.png", "*.*", true},       {".hidden", "*.*", true},
        {"", "*.*", true},             {"name", "name.*", true},     {"name.png", "name.*", true},
        {"names", "name.*", false},    {"ab", "a?.*", true},         {"a", "*.png", false},
        {"a.", "*.", true},
        // Linux names may hold "*" and "?"; a wildcard stays one where they do.
        {"*draft.png", "*.png", true}, {"*x", "*", true},          {"?a.png", "?*.png", true},
        {"*.*Lo", "*.*lo", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.matches)
            << c.name << " / " << c.mask;
}

class CollectFiles : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"b.png", "A.png", "c.PNG", ".hidden.png", "x.gif", " y.gif", "sub/z.png", "README"})
            dir.write(QString::fromUtf8(name), "data");
        dir.mkdir("folder.png");
    }
    QStringList collect(const QString& masks) const
    {
        QStringList names;
        for (const std::string& path : CollectFileList(dir.path().toStdString(), masks))
            names.append(QString::fromStdString(path).mid(dir.path().size() + 1));
        return names;
    }
    TempDir dir;
};

TEST_F(CollectFiles, MaskListTable)
{
    const QStringList png{".hidden.png", "A.png", "b.png", "c.PNG"};
    struct Case {
        const char* masks;
        QStringList expected;
    };
    const Case cases[] = {
        {"*.png", png},
        {"*.png;*.png", png + png}, // listed, converted and counted twice
        {"*.png;", png},
        {"*.gif;*.png", QStringList{" y.gif", "x.gif"} + png},
        {"*.png; *.gif", png + QStringList{" y.gif"}}, // the blank belongs to the mask
        {"folder.png", {}},
        {"*.PNG", png},
        {"B.PNG", {"b.png"}},
        {"?.png", {"A.png", "b.png", "c.PNG"}},
        {";", {}},
        {";;b.png", {"b.png"}},
        {"missing.png", {}},
        {"sub/*.png", {"sub/z.png"}}, // found in the mask's folder, joined to it
        {"nosuchdir/*.png", {}},
        {"*.*", QStringList{" y.gif", ".hidden.png", "A.png", "b.png", "c.PNG", "README", "x.gif"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(collect(QString::fromUtf8(c.masks)), c.expected) << c.masks;
}

TEST_F(CollectFiles, AbsoluteMaskIsSearchedInItsOwnFolder)
{
    TempDir other;
    other.write("q.png", "data");
    // Typed with "/" or with the system's own delimiter ("\\" on Windows).
    for (const QString& mask : {other.file("*.png"), QDir::toNativeSeparators(other.file("*.png"))}) {
        const std::vector<std::string> found = CollectFileList(dir.path().toStdString(), mask);
        ASSERT_EQ(found.size(), 1u) << mask.toStdString();
        EXPECT_EQ(QDir::fromNativeSeparators(QString::fromStdString(found[0])), other.file("q.png"));
    }
}

#ifndef _WIN32 // names with "*", quotes, or only letter case between them: no Windows folder holds them
// Names chosen with the file button or dropped on the window may hold ";",
// "*", "?" or quotes: quoted, each means exactly its own file.
TEST(CollectFileList, QuotedNamesAreTakenExactly)
{
    TempDir dir;
    const QStringList names{"a;b.png", "a", "b.png", "x*y.png", "xzy.png", "q\"uote.png", "Case.png", "case.png"};
    for (const QString& name : names)
        dir.write(name, "data");
    auto collect = [&](const QString& masks) {
        QStringList found;
        for (const std::string& path : CollectFileList(dir.path().toStdString(), masks))
            found << QString::fromStdString(path).mid(dir.path().size() + 1);
        return found;
    };
    for (const QString& name : names) {
        const QString item = MaskItemForFile(dir.path().toStdString(), name);
        EXPECT_EQ(collect(item), QStringList{name}) << item.toStdString();
        EXPECT_EQ(QuotedName(item).value_or(item), name);
    }
    EXPECT_EQ(MaskItemForName("plain name.png"), "plain name.png"); // readable where nothing needs quotes
    EXPECT_EQ(MaskItemForFile(dir.path().toStdString(), "b.png"), "b.png");
    EXPECT_EQ(MaskItemForFile(dir.path().toStdString(), "case.png"), "\"case.png\""); // Case.png would match too
    EXPECT_EQ(MaskItemForName("a;b.png"), "\"a;b.png\"");
    EXPECT_EQ(MaskItemForName("q\"uote.png"), "\"q\"\"uote.png\"");
    EXPECT_EQ(collect("\"a;b.png\";x?y.png;\"x*y.png\""), (QStringList{"a;b.png", "x*y.png", "xzy.png", "x*y.png"}));
    EXPECT_EQ(SplitMaskList("\"a;b\".png;*.gif;;\"open"), (QStringList{"\"a;b\".png", "*.gif", "", "\"open"}));
    EXPECT_EQ(QuotedName("\"a;b\".png"), "a;b.png");
    EXPECT_EQ(collect("\"a;b\".png"), QStringList{"a;b.png"});
    EXPECT_EQ(SplitMaskList("*.png;b.png;"), (QStringList{"*.png", "b.png"})); // without quotes as before
}

// Names that differ only in case, and then names shown alike (bytes that are
// not UTF-8), still come in a fixed order.
TEST(CollectFileList, SortsCaseInsensitivelyWithAFixedOrderForTies)
{
    TempDir dir;
    for (const char* name : {"b", "B", "a", "C", "_x", "A", "\xFF.x", "\xFE.x"}) {
        const std::string path = dir.path().toStdString() + "/" + name;
        std::fclose(std::fopen(path.c_str(), "w"));
    }
    std::vector<std::string> names;
    for (const std::string& path : CollectFileList(dir.path().toStdString(), "*"))
        names.push_back(path.substr(path.find_last_of('/') + 1));
    EXPECT_EQ(names, (std::vector<std::string>{"_x", "A", "a", "B", "b", "C", "\xFE.x", "\xFF.x"}));
}
#endif

} // namespace
