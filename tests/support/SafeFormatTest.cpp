/*
 * Checks SafeFormat, which fills printf-style placeholders from a QVariantList and returns an
 * error text when the values do not fit. It also checks the two guards for shown names:
 * ShowControlCharacters for display and EscapedForTerminal for terminal output.
 */
#include "support/SafeFormat.h"
#include "support/VisibleText.h"

#include <gtest/gtest.h>

namespace vexelto {
namespace {

TEST(SafeFormatTest, FillsPlaceholdersInOrder)
{
    struct Case {
        const char* format;
        QVariantList values;
        QString expected;
    };
    // Values are inserted as text, so a "%" inside a value is not read again. %u shows -1 as
    // 4294967295, %x gives upper-case hex, width and left alignment work as in printf, and extra
    // values are ignored.
    const Case cases[] = {
        {"%u directories with %u files deleted!", {3u, 5u}, "3 directories with 5 files deleted!"},
        {"Delete \"%s\"", {QStringLiteral("/tmp/100%s%u")}, "Delete \"/tmp/100%s%u\""},
        {"%s moved to Recycle Bin!", {QStringLiteral("/x")}, "/x moved to Recycle Bin!"},
        {"100%% of %d", {-7}, "100% of -7"},
        {"%u", {-1}, "4294967295"},
        {"%x", {255}, "FF"},
        {"[%5d|%-4s]", {42, QStringLiteral("ab")}, "[   42|ab  ]"},
        {"no placeholder", {1}, "no placeholder"},
        {"", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeFormat(QString::fromUtf8(c.format), c.values), c.expected) << c.format;
}

TEST(SafeFormatTest, ATextThatDoesNotFitItsValuesIsShownWithAnError)
{
    // Paired by index with values: too few values, a string for %d, an unknown conversion, a lone
    // trailing "%", a double for %d and no value at all. Each returns "Format error: " followed by
    // the unchanged format.
    const char* const broken[] = {"%s and %s", "%d", "%q", "ends in %", "%d files", "%u"};
    const QVariantList values[] = {{QStringLiteral("one")}, {QStringLiteral("text")}, {1}, {1}, {2.5}, {}};
    for (size_t i = 0; i < std::size(broken); ++i) {
        const QString format = QString::fromUtf8(broken[i]);
        EXPECT_EQ(SafeFormat(format, values[i]), QStringLiteral("Format error: ") + format) << broken[i];
    }
}

TEST(ShowControlCharactersTest, MakesControlAndReorderingCharactersVisible)
{
    struct Case {
        QString text;
        QString shown;
    };
    // Control characters become their visible symbol characters, while the bidirectional override
    // and the C1 character 0x85 are written as <U+...>. Other text, including non-ASCII letters,
    // is untouched.
    const Case cases[] = {
        {QStringLiteral("plain Grüße/名前"), QStringLiteral("plain Grüße/名前")},
        {QStringLiteral("a\nb\r\tc"), QStringLiteral("a\u240Ab\u240D\u2409c")},
        {QString(QChar(0)) + QChar(0x7F), QStringLiteral("\u2400\u2421")},
        {QStringLiteral("x\u202Egnp.exe"), QStringLiteral("x<U+202E>gnp.exe")},
        {QString(QChar(0x85)), QStringLiteral("<U+0085>")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowControlCharacters(c.text), c.shown) << c.shown.toStdString();
}

// What a terminal is given: nothing that acts on it, and escapes that
// tell every name apart (a name holding a backslash too).
TEST(EscapedForTerminalTest, EscapesWhatActsOnATerminalOrIsNotUtf8)
{
    struct Case {
        QString exact;
        QString shown;
    };
    // ESC, BEL, NUL and DEL become octal escapes, newline, return and tab become C escapes, and a
    // backslash is doubled. C1 and bidirectional characters appear as their UTF-8 bytes in \\x
    // form, and the unpaired 0xDCFF appears as \\xff.
    const Case cases[] = {
        {QStringLiteral("plain Grüße/名前"), QStringLiteral("plain Grüße/名前")},
        {QStringLiteral("osc\x1b]0;title\x07.png"), QStringLiteral("osc\\033]0;title\\007.png")},
        {QStringLiteral("a\nb\r\tc"), QStringLiteral("a\\nb\\r\\tc")},
        {QString(QChar(0)) + QChar(0x7F), QStringLiteral("\\000\\177")},
        {QStringLiteral("back\\slash\\xff"), QStringLiteral("back\\\\slash\\\\xff")},
        {QStringLiteral("caf") + QChar(0xDCFF), QStringLiteral("caf\\xff")}, // a byte that is not UTF-8
        {QStringLiteral("csi\u009b2J"), QStringLiteral("csi\\xc2\\x9b2J")},
        {QStringLiteral("x\u202Egnp.exe"), QStringLiteral("x\\xe2\\x80\\xaegnp.exe")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapedForTerminal(c.exact), c.shown) << c.shown.toStdString();
}

} // namespace
} // namespace vexelto
