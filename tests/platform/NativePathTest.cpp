#include "platform/NativePath.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vexelto {
namespace {

QString Units(std::initializer_list<char16_t> units)
{
    QString text;
    for (const char16_t unit : units)
        text += QChar(unit);
    return text;
}

// Valid UTF-8 is plain text; every other byte is one escaped unit, given back
// as that byte and shown to people as a replacement character.
TEST(ExactText, KeepsEveryByteAndShowsTheInvalidOnesAsReplacementCharacters)
{
    struct Case {
        std::string bytes;
        QString exact;
        QString shown;
    };
    const QString plain = QStringLiteral("plain/Grüße/名前/\U0001F600");
    const Case cases[] = {
        {plain.toStdString(), plain, plain},
        {"caf\xE9.png", QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".png"), QStringLiteral("caf\uFFFD.png")},
        {"\xED\xA0\x80", Units({0xDCED, 0xDCA0, 0xDC80}), QStringLiteral("\uFFFD\uFFFD\uFFFD")}, // an encoded surrogate
        {"\xC0\xAF", Units({0xDCC0, 0xDCAF}), QStringLiteral("\uFFFD\uFFFD")},                    // overlong "/"
        {"\xF4\x90\x80\x80", Units({0xDCF4, 0xDC90, 0xDC80, 0xDC80}), QString(4, QChar(0xFFFD))}, // above U+10FFFF
        {"\xE2\x82", Units({0xDCE2, 0xDC82}), QStringLiteral("\uFFFD\uFFFD")},                    // cut short
        // A valid pair whose low half lies where escaped bytes do.
        {"\xF0\x90\x82\x80\xFF", Units({0xD800, 0xDC80, 0xDCFF}), Units({0xD800, 0xDC80, 0xFFFD})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExactText(c.bytes), c.exact) << c.shown.toStdString();
        EXPECT_EQ(ExactBytes(c.exact), c.bytes) << c.shown.toStdString();
        EXPECT_EQ(DisplayText(c.exact), c.shown) << c.shown.toStdString();
    }
}

// Windows reads "\" in a path as "/", as Qt does.
TEST(ExactText, EveryPairOfBytesComesBackUnchanged)
{
    const auto delimited = [](std::string bytes) {
#ifdef _WIN32
        std::replace(bytes.begin(), bytes.end(), '\\', '/');
#endif
        return bytes;
    };
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second) {
            const std::string bytes{char(first), char(second)};
            ASSERT_EQ(ExactBytes(ExactText(bytes)), delimited(bytes)) << first << " " << second;
        }
}

// WTF-8 holds every UTF-16 unit: a pair as the character it makes, a lone
// surrogate (which NTFS allows in a name) as its three-byte form.
TEST(Wtf8, KeepsEveryUtf16UnitBothWays)
{
    struct Case {
        std::u16string units;
        std::string bytes;
    };
    const Case cases[] = {
        {u"plain/Gr\u00fc\u00dfe", "plain/Gr\xC3\xBC\xC3\x9F" "e"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string{0xD800, u'x'}, "\xED\xA0\x80x"},
        {std::u16string{0xDC80}, "\xED\xB2\x80"},
        {std::u16string{0xDC00, 0xD800}, "\xED\xB0\x80\xED\xA0\x80"}, // the wrong order: two lone ones
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Wtf8FromUtf16(c.units), c.bytes);
        EXPECT_EQ(Utf16FromWtf8(c.bytes), c.units);
    }
    EXPECT_EQ(Utf16FromWtf8("a\xFF\xC0\xAF"), u"a\uFFFD\uFFFD\uFFFD"); // not WTF-8 either
}

// The path rules of the system the program runs on.
TEST(PathRules, AbsoluteCleanFolderAndName)
{
    struct Case {
        std::string path;
        std::string current;
        std::string clean;
        std::string folder; // of path as given
        std::string name;
    };
    const Case cases[] = {
#ifdef _WIN32
        {"C:\\pics\\..\\out\\.\\a.png", "", "C:/out/a.png", "C:\\pics\\..\\out\\.", "a.png"},
        {"C:/a.png", "D:/work", "C:/a.png", "C:/", "a.png"},
        {"C:/..", "", "C:/", "C:/", ".."},
        {"rel/a.png", "D:/work", "D:/work/rel/a.png", "rel", "a.png"},
        {"/top/a.png", "D:/work", "D:/top/a.png", "/top", "a.png"},
        {"D:x.png", "D:/work", "D:/work/x.png", "D:", "x.png"},
        {"E:x.png", "D:/work", "E:/x.png", "E:", "x.png"},
        {"//server/share/../x/a.png", "", "//server/share/x/a.png", "//server/share/../x", "a.png"},
        {"//server/share/a.png", "", "//server/share/a.png", "//server/share/", "a.png"},
        {"\\\\?\\C:\\long\\a.png", "", "//?/C:/long/a.png", "\\\\?\\C:\\long", "a.png"},
#else
        {"/pics/../out/./a.png", "", "/out/a.png", "/pics/../out/.", "a.png"},
        {"/a.png", "/work", "/a.png", "/", "a.png"},
        {"/..", "", "/", "/", ".."},
        {"rel/a.png", "/work", "/work/rel/a.png", "rel", "a.png"},
        {"back\\slash.png", "/work", "/work/back\\slash.png", ".", "back\\slash.png"},
        {"../up", "", "../up", "..", "up"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AbsoluteCleanPath(c.path, c.current), c.clean);
        EXPECT_EQ(FolderOf(c.path), c.folder);
        EXPECT_EQ(NameOf(c.path), c.name);
    }
#ifdef _WIN32
    // Where a path comes in as text, "\\" is read as "/".
    EXPECT_EQ(NativePath(QStringLiteral("C:\\pics\\Bilder\u00e4")), "C:/pics/Bilder\xC3\xA4");
    EXPECT_EQ(ExactBytes(QStringLiteral("C:\\pics")), "C:/pics");
    const std::string lone = "C:/lone\xED\xA0\x80.png";
    EXPECT_EQ(NativePath(DisplayPath(lone)), lone);
#endif
}

} // namespace
} // namespace vexelto
