#include "platform/NativePath.h"

#include <gtest/gtest.h>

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

TEST(ExactText, EveryPairOfBytesComesBackUnchanged)
{
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second) {
            const std::string bytes{char(first), char(second)};
            ASSERT_EQ(ExactBytes(ExactText(bytes)), bytes) << first << " " << second;
        }
}

} // namespace
} // namespace vexelto
