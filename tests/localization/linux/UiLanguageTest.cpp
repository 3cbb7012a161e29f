/*
 * A desktop locale is turned into a language code through UiLanguageIdOf and LanguageIdToCode.
 * Austrian German gives "de", Serbian "hr" and Nynorsk "no", while Japanese and the C locale give
 * an empty code.
 */
#include "localization/LanguageSelection.h"
#include "platform/linux/LocaleLanguageIds.h"

#include <gtest/gtest.h>

using namespace vexelto;

namespace {

// The desktop's locale stands for the Windows user-interface language.
TEST(LanguageIds, LocalesMapToThePrimaryIdsOfTheTable)
{
    const auto code = [](const QLocale& locale) { return LanguageIdToCode(UiLanguageIdOf(locale)); };
    EXPECT_EQ(code(QLocale(QLocale::German, QLocale::Austria)), "de");
    EXPECT_EQ(code(QLocale(QLocale::Serbian, QLocale::Serbia)), "hr");
    EXPECT_EQ(code(QLocale(QLocale::NorwegianNynorsk, QLocale::Norway)), "no");
    EXPECT_EQ(code(QLocale(QLocale::Japanese, QLocale::Japan)), "");
    EXPECT_EQ(code(QLocale::c()), "");
}

} // namespace
