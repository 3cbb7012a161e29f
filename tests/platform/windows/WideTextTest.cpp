#include "platform/windows/WideText.h"

#include <gtest/gtest.h>

using namespace vexelto;

namespace {

// Every name the system can give survives: a lone surrogate (which Windows
// allows in file names) keeps its own three bytes and its own unit.
TEST(WideText, Utf16BecomesWtf8AndQStringUnitForUnit)
{
    const struct {
        std::wstring wide;
        std::string wtf8;
    } cases[] = {
        {L"", ""},
        {L"Bilder\u00e4", "Bilder\xC3\xA4"},
        {L"\u56fe\u7247", "\xE5\x9B\xBE\xE7\x89\x87"},
        {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},           // a pair: one character
        {L"a\xD83D" L"b", "a\xED\xA0\xBD" "b"},          // a lone high surrogate
        {L"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD"}, // the pair's halves reversed
        {L"x\xD83D", "x\xED\xA0\xBD"},                   // high surrogate at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Wtf8FromWide(c.wide), c.wtf8);
        const QString text = FromWide(c.wide);
        ASSERT_EQ(std::size_t(text.size()), c.wide.size());
        for (std::size_t i = 0; i < c.wide.size(); ++i)
            EXPECT_EQ(text.at(qsizetype(i)).unicode(), char16_t(c.wide[i]));
    }
}

} // namespace
