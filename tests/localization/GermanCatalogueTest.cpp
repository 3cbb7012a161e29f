#include "common/CatalogueFixture.h"

#include "localization/SystemErrorText.h"
#include "localization/Translation.h"
#include "support/BuiltInText.h"
#include "support/VersionInfo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

using namespace vexelto;

namespace {

// The catalogues compiled into the program, with no folder on disk.
class German : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddResourceStringDomain("formkit");
        AddResourceStringDomain("units");
        UseLanguage("de");
    }
    void TearDown() override { UseLanguage("zz"); }
    LocaleFixture locale;
};

TEST_F(German, MissingFolderQuestionKeepsCrLfBreaks)
{
    EXPECT_EQ(_("BMP directory: \r\n %s \r\ndoes not exist - Create?"),
              "BMP-Verzeichnis: \r\n %s \r\nnicht vorhanden - Erstellen?");
}

TEST_F(German, CouldNotCreateBecomesThreeLines)
{
    const QString message =
        vexelto::dgettext("dialogs", "Could not create directory:\r\n%s!").replace("%s", "/data/out");
    EXPECT_EQ(message.split("\r\n"),
              QStringList({"Verzeichnis:", "/data/out", "konnte nicht erstellt werden!"}));
}

TEST_F(German, VersionTextBeginsWithTheShortForm)
{
    EXPECT_TRUE(VersionText(3).startsWith("Vers. ")) << VersionText(3).toStdString();
}

TEST_F(German, MessageDialogTextsAndQtsOwnDialogs)
{
    EXPECT_EQ(BuiltInText("Confirm"), "Bestätigung");
    EXPECT_EQ(BuiltInText("No to all"), "Nein für alle");
    EXPECT_EQ(DialogsText("Cancel"), "Abbrechen");
    // Qt's own German translations answer for Qt's classes.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
}

TEST_F(German, TextsWithoutEntryStayEnglish)
{
    EXPECT_EQ(_("Not in any catalogue"), "Not in any catalogue");
    EXPECT_EQ(BuiltInText("Not in any catalogue"), "Not in any catalogue");
    UseLanguage("fr"); // no French catalogues ship
    EXPECT_EQ(_("Converted:"), "Converted:");
    EXPECT_EQ(BuiltInText("Warning"), "Warning");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annuler");
}

// "-lang:DE" keeps its case, as a Windows file lookup would not care about it.
TEST_F(German, CodeInCapitalsFindsTheGermanCatalogues)
{
    UseLanguage("DE");
    EXPECT_EQ(_("Converted:"), "Konvertiert:");
    EXPECT_EQ(BuiltInText("Warning"), "Warnung");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
}

TEST_F(German, CatalogueOnDiskReplacesTheCompiledOne)
{
    locale.add("de", "default", {{"Converted:", "Fertig:"}});
    UseLanguage("de");
    EXPECT_EQ(_("Converted:"), "Fertig:");
    EXPECT_EQ(_("Quit"), "Quit"); // the file on disk replaces the whole catalogue
    EXPECT_EQ(vexelto::dgettext("dialogs", "Cancel"), "Abbrechen");
}

// Reasons from the operating system read in the user's language; in English
// they are exactly the C library's own descriptions.
TEST_F(German, SystemErrorTextsFollowTheLanguage)
{
    EXPECT_EQ(SystemErrorText(ENOSPC), "Kein Speicherplatz mehr auf dem Gerät");
    EXPECT_EQ(SystemErrorText(EACCES), "Keine Berechtigung");
    EXPECT_EQ(SystemErrorText(99999), "Unbekannter Fehler 99999");
#ifdef __GLIBC__ // the table's English texts are glibc's own wording
    UseLanguage("zz");
    for (int code = 1; code < 134; ++code) {
        if (const char* description = ::strerrordesc_np(code)) {
            EXPECT_EQ(SystemErrorText(code), QString::fromUtf8(description)) << code;
        }
    }
#endif
}

} // namespace
