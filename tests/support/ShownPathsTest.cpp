#include "support/ShownPaths.h"

#include <gtest/gtest.h>

#include <QDir>

namespace vexelto {
namespace {

// A path given as bytes keeps them while its text is unchanged; an edited
// text is taken as typed.
TEST(ShownPaths, TheTextShownStillNamesItsBytes)
{
    ShownPaths paths;
    const QString shown = paths.show("/pics/Bilder\xE4/");
    EXPECT_EQ(shown, QDir::toNativeSeparators(QStringLiteral("/pics/Bilder\uFFFD/"))); // "\" on Windows
    EXPECT_EQ(paths.pathOf(shown), "/pics/Bilder\xE4/");
    EXPECT_EQ(paths.pathOf(QStringLiteral("/pics/Bilder\uFFFD/x")), "/pics/Bilder\xEF\xBF\xBD/x");
    EXPECT_EQ(paths.pathOf(QStringLiteral("/typed/Grüße")), "/typed/Grüße");
    // The same text for other bytes: the latest shown is the one on screen.
    EXPECT_EQ(paths.show("/pics/Bilder\xF6/"), shown);
    EXPECT_EQ(paths.pathOf(shown), "/pics/Bilder\xF6/");
}

} // namespace
} // namespace vexelto
